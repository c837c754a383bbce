// The product web site: the "Corvonest Home" menu item, the frame's link and the news page.
#pragma once

constexpr char kProductWebSite[] = "https://www.corvonest.example/";
constexpr char kProductHost[] = "www.corvonest.example";
