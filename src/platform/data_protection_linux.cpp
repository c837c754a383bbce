// Per-user protection of secrets: libsodium secretbox with a key file of mode 0600.
#include "platform/data_protection.h"

#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/user_folders.h"

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

// WrongSize: a regular file that cannot hold a key, so nothing was ever sealed with it.
// Unreadable: anything else in the way (no permission, a folder, a symbolic link), left alone.
enum class KeyState { Read, Missing, WrongSize, Unreadable };

// Reads the key file whole.
KeyState ReadKey(const std::string& path, Key& key) {
    // Without waiting: a pipe in its place would block the open until someone wrote to it.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? KeyState::Missing : KeyState::Unreadable;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return KeyState::Unreadable;
    }
    if (info.st_size != static_cast<off_t>(key.size())) {
        close(fd);
        return KeyState::WrongSize;
    }
    bool ok = true;
    if ((info.st_mode & 077) != 0 && info.st_uid == geteuid()) {
        fchmod(fd, 0600);  // someone loosened it; a secret key is the owner's alone
    }
    size_t got = 0;
    while (ok && got < key.size()) {
        ssize_t n = read(fd, key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        got += ok ? static_cast<size_t>(n) : 0;
    }
    close(fd);
    if (!ok) {
        sodium_memzero(key.data(), key.size());
        return KeyState::Unreadable;
    }
    return KeyState::Read;
}

// Makes a new random key at `path`. The key is written to a temporary file that mkstemp creates
// with mode 0600 and is linked under its name only when complete; when `replace` is false and
// another process made a key first, that key is read and used.
bool MakeKey(const std::string& path, bool replace, Key& key) {
    std::string folder = FolderOf(path);
    if (!CreateFolderTree(folder)) {
        return false;
    }
    std::string temporary = JoinPath(folder, ".corvonest.key.XXXXXX");
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    randombytes_buf(key.data(), key.size());
    bool ok = fchmod(fd, 0600) == 0 &&
              WriteAll(fd, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    bool renamed = false;
    if (ok && replace) {
        renamed = ok = rename(temporary.c_str(), path.c_str()) == 0;
    } else if (ok && link(temporary.c_str(), path.c_str()) != 0) {
        // A key made meanwhile by another process wins: values may already be sealed with it.
        ok = errno == EEXIST && ReadKey(path, key) == KeyState::Read;
    }
    if (!renamed) {
        unlink(temporary.c_str());
    }
    if (ok) {
        int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            fsync(folderFd);
            close(folderFd);
        }
    } else {
        sodium_memzero(key.data(), key.size());
    }
    return ok;
}

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

bool IsProtectedText(std::string_view stored) {
    return stored.starts_with(kProtectedTextMark);
}

std::string ProtectionKeyPath() {
    std::string folder = ProgramDataFolder();
    return folder.empty() ? std::string() : JoinPath(folder, "corvonest.key");
}

bool ProtectText(std::string_view clear, std::string& stored) {
    stored.clear();
    std::string keyPath = ProtectionKeyPath();
    if (!SodiumReady() || keyPath.empty()) {
        return false;
    }
    KeyHolder holder;
    KeyState state = ReadKey(keyPath, holder.key);
    if (state == KeyState::Unreadable ||
        (state != KeyState::Read && !MakeKey(keyPath, state == KeyState::WrongSize, holder.key))) {
        return false;
    }

    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      clear.size());
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.data()), clear.size(), nonce,
                          holder.key.data());

    std::string base64(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL),
                       '\0');
    sodium_bin2base64(base64.data(), base64.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    base64.resize(base64.find('\0'));
    stored = std::string(kProtectedTextMark) + base64;
    return true;
}

bool UnprotectText(std::string_view stored, std::string& clear) {
    clear.clear();
    if (!IsProtectedText(stored) || !SodiumReady()) {
        return false;
    }
    std::string_view base64 = stored.substr(kProtectedTextMark.size());
    if (base64.empty()) {
        return false;
    }
    std::vector<unsigned char> sealed(base64.size());
    size_t sealedLength = 0;
    const char* end = nullptr;
    if (sodium_base642bin(sealed.data(), sealed.size(), base64.data(), base64.size(), nullptr,
                          &sealedLength, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != base64.data() + base64.size() ||
        sealedLength < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return false;
    }

    std::string keyPath = ProtectionKeyPath();
    KeyHolder holder;
    if (keyPath.empty() || ReadKey(keyPath, holder.key) != KeyState::Read) {
        return false;
    }
    const unsigned char* nonce = sealed.data();
    size_t cipherLength = sealedLength - crypto_secretbox_NONCEBYTES;
    std::string opened(cipherLength - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(opened.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, cipherLength, nonce,
                                   holder.key.data()) != 0) {
        return false;
    }
    clear = std::move(opened);
    return true;
}
