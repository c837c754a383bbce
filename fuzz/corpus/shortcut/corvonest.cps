[Corvonest]
SyncAtStartup=1
SyncAtExit=1
BackupOnSync=1
MissingAsDeleted=0
NumBackups=7
UserName=alice
Password=plain pw
BookSetID=5
SyncWithServer=1
UseProxyServer=1
ProxyHost=proxy.example
ProxyPort=3128
ProxyReqAuth=2
ProxyUserName=carol
ProxyPassword=èçêáÜﬂèà
ProxyExceptions=localhost,127.0.0.1
x=120
y=-40
News_x=10
News_y=20
News_w=300
News_h=200
SaveLog=1
Browsers=1;x;3;;7
NextBrowserID=8

[Browser 1]
Name=Firefox
Type=8
BookPath=%CORVO_HOME%/.mozilla/firefox/abc.default/bookmarks.html
AppPath=/usr/bin/firefox

[Browser 3]
Name=Favorites
Type=1
BookPath=$FAVORITES$
AppPath=

[Browser 2]
Name=Removed
Type=2
