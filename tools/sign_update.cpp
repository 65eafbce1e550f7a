// sign_update: signs the files the program fetches from the maker's servers (update
// list archives, library block file archives), as SFileSignature checks them.
//
//   sign_update --generate KEYFILE        makes a new private key (hexadecimal, one
//                                         line, file mode 0600; an existing file is
//                                         never replaced) and prints its public key
//   sign_update --public KEYFILE          prints the public key of a private key
//   sign_update --key KEYFILE FILE...     writes FILE.sig beside each file and prints
//                                         "sha256 FILE" (the digest an update record
//                                         may name in "sha256")
//
// The public key is printed in hexadecimal and as the initializer the program's
// built-in key takes. Exit status 0 on success, 1 on a failure, 2 on a usage error.
#include "SFileSignature.h"
#include "SSafeFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int SignUpdateUsage()
{
    std::cerr << "usage: sign_update --generate KEYFILE | --public KEYFILE | --key KEYFILE FILE...\n";
    return 2;
}

bool SignUpdateReadKey(const std::string& path, SFileSignature::Key& key)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const auto parsed = SFileSignature::KeyFromHex(text.str());
    if (!in || !parsed) {
        std::cerr << "sign_update: " << path << " holds no private key\n";
        return false;
    }
    key = *parsed;
    return true;
}

void SignUpdatePrintPublic(const SFileSignature::Key& publicKey)
{
    std::cout << "public key: " << SFileSignature::ToHex(publicKey) << "\ninitializer: {";
    for (size_t i = 0; i < publicKey.size(); ++i) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02x", publicKey[i]);
        std::cout << (i ? ", " : "") << byte;
    }
    std::cout << "}\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return SignUpdateUsage();
    const std::string command = argv[1];
    const std::string keyPath = argv[2];
    SFileSignature::Key privateKey{};
    SFileSignature::Key publicKey{};

    if (command == "--generate" && argc == 3) {
        if (!SFileSignature::GenerateKey(privateKey, publicKey)) {
            std::cerr << "sign_update: no key could be made\n";
            return 1;
        }
        // Created exclusively: an existing key is never overwritten.
        const int fd = ::open(keyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const std::string text = SFileSignature::ToHex(privateKey) + "\n";
        const bool written =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!written) {
            std::cerr << "sign_update: cannot create " << keyPath << " (it must not exist yet)\n";
            return 1;
        }
        SignUpdatePrintPublic(publicKey);
        return 0;
    }
    if (command == "--public" && argc == 3) {
        if (!SignUpdateReadKey(keyPath, privateKey) || !SFileSignature::PublicKeyOf(privateKey, publicKey))
            return 1;
        SignUpdatePrintPublic(publicKey);
        return 0;
    }
    if (command != "--key" || argc < 4)
        return SignUpdateUsage();
    if (!SignUpdateReadKey(keyPath, privateKey))
        return 1;
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        const SFileSpec file(SString::FromUTF8(std::filesystem::absolute(argv[i]).string()));
        SFileSignature::Digest digest{};
        uint64_t length = 0;
        SFileSignature::Signature signature{};
        if (!SFileSignature::DigestFile(file, digest, length) ||
            !SFileSignature::Sign(digest, length, privateKey, signature) ||
            SSafeFileWriter::WriteWhole(std::string(argv[i]) + ".sig", signature.data(), signature.size(),
                                        SSafeFileWriter::Options()) != 0) {
            std::cerr << "sign_update: cannot sign " << argv[i] << '\n';
            status = 1;
            continue;
        }
        std::cout << SFileSignature::ToHex(digest) << "  " << argv[i] << '\n';
    }
    return status;
}
