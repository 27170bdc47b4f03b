// Which files become entries of the personal store.
#include "openssl/CertificateFolderTest.h"

#include <sys/stat.h>

namespace VexaSsl::test {
namespace {

using Names = std::vector<std::wstring>;

class PersonalStore : public CertificateFolderTest {};

TEST_F(PersonalStore, missingFolderIsEmptyStore) {
    std::filesystem::remove(path("my"));
    const OpenedStore store;
    EXPECT_NE(store.get(), nullptr);
    EXPECT_EQ(namesIn(store.get()), Names{});
}

TEST_F(PersonalStore, missingCertificateFolderIsEmptyStore) {
    platform::setCertificateFolder(path("nowhere"));
    const OpenedStore store;
    EXPECT_NE(store.get(), nullptr);
    EXPECT_EQ(namesIn(store.get()), Names{});
}

TEST_F(PersonalStore, relativeFolderIsResolvedWhenItIsSet) {
    const std::filesystem::path former = std::filesystem::current_path();
    install("one.pem", issue(named("one")));
    std::filesystem::current_path(folder.parent_path());
    platform::setCertificateFolder(folder.filename());
    std::filesystem::current_path(former);
    EXPECT_EQ(platform::certificateFolder(), folder);
    EXPECT_EQ(namesInPersonalStore(), Names{L"one"});
}

TEST_F(PersonalStore, certificateAndKeyInOneFileAreEntry) {
    install("one.pem", issue(named("one")));
    EXPECT_EQ(namesInPersonalStore(), Names{L"one"});
}

TEST_F(PersonalStore, keyBeforeTheCertificateIsFound) {
    const Issued one = issue(named("one"));
    write("my/one.pem", keyPem(one) + pem(one));
    EXPECT_EQ(namesInPersonalStore(), Names{L"one"});
}

TEST_F(PersonalStore, separateKeyFileIsFound) {
    const Issued one = issue(named("one"));
    write("my/one.crt", pem(one));
    write("my/one.key", keyPem(one));
    EXPECT_EQ(namesInPersonalStore(), Names{L"one"});
}

TEST_F(PersonalStore, derCertificateWithSeparateKeyIsEntry) {
    const Issued one = issue(named("one"));
    write("my/one.cer", der(one));
    write("my/one.key", keyPem(one));
    EXPECT_EQ(namesInPersonalStore(), Names{L"one"});
}

TEST_F(PersonalStore, certificateWithoutKeyIsNoEntry) {
    write("my/one.pem", pem(issue(named("one"))));
    EXPECT_EQ(namesInPersonalStore(), Names{});
}

TEST_F(PersonalStore, keyOfAnotherCertificateMakesNoEntry) {
    write("my/one.pem", pem(issue(named("one"))) + keyPem(issue(named("two"))));
    EXPECT_EQ(namesInPersonalStore(), Names{});
}

TEST_F(PersonalStore, filesWithOtherExtensionsAreIgnored) {
    const Issued one = issue(named("one"));
    write("my/one.txt", pem(one) + keyPem(one));
    write("my/one.key", pem(one) + keyPem(one));
    EXPECT_EQ(namesInPersonalStore(), Names{});
}

TEST_F(PersonalStore, entriesAreInOrderOfFileNames) {
    install("b.pem", issue(named("second")));
    install("c.pem", issue(named("third")));
    install("a.pem", issue(named("first")));
    EXPECT_EQ(namesInPersonalStore(), (Names{L"first", L"second", L"third"}));
}

TEST_F(PersonalStore, entriesOfOneFileKeepTheirOrder) {
    const Issued one = issue(named("one"));
    const Issued two = issue(named("two"));
    write("my/both.pem", pem(one) + pem(two) + keyPem(two) + keyPem(one));
    EXPECT_EQ(namesInPersonalStore(), (Names{L"one", L"two"}));
}

TEST_F(PersonalStore, pkcs12WithEmptyPasswordIsEntry) {
    write("my/one.p12", pkcs12(issue(named("one")), {}, ""));
    EXPECT_EQ(namesInPersonalStore(), Names{L"one"});
}

TEST_F(PersonalStore, pkcs12IsOpenedWithItsPasswordFile) {
    write("my/one.pfx", pkcs12(issue(named("one")), {}, "secret"));
    write("my/one.pfx.password", "secret\n");
    EXPECT_EQ(namesInPersonalStore(), Names{L"one"});
}

TEST_F(PersonalStore, pkcs12WithOtherPasswordIsSkipped) {
    write("my/one.pfx", pkcs12(issue(named("one")), {}, "secret"));
    write("my/one.pfx.password", "guess");
    install("two.pem", issue(named("two")));
    EXPECT_EQ(namesInPersonalStore(), Names{L"two"});
}

TEST_F(PersonalStore, brokenFilesDoNotAffectOtherFiles) {
    const Issued one = issue(named("one"));
    write("my/a.pem", "-----BEGIN CERTIFICATE-----\nnot base64!\n-----END CERTIFICATE-----\n");
    write("my/b.pem", pem(one).substr(0, 200));
    write("my/c.pem", "");
    write("my/d.p12", "not an archive");
    write("my/e.p12", "");
    write("my/f.pem", pem(one) + "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    write("my/g.pem", keyPem(one));
    write("my/h.cer", std::string("0\x82\x01", 3));
    install("i.pem", one);
    EXPECT_EQ(namesInPersonalStore(), Names{L"one"});
}

TEST_F(PersonalStore, specialFilesAreSkippedWithoutBlocking) {
    ASSERT_EQ(mkfifo(path("my/a.pem").c_str(), 0644), 0);
    std::filesystem::create_directory(path("my/b.pem"));
    std::filesystem::create_symlink("/dev/zero", path("my/c.pem"));
    std::filesystem::create_symlink("nowhere", path("my/d.pem"));
    install("e.pem", issue(named("one")));
    EXPECT_EQ(namesInPersonalStore(), Names{L"one"});
}

TEST_F(PersonalStore, fileLargerThanOneMebibyteIsSkipped) {
    const Issued large = issue(named("large"));
    write("my/a.pem", pem(large) + keyPem(large) + std::string(1 << 20, '\n'));
    install("b.pem", issue(named("one")));
    EXPECT_EQ(namesInPersonalStore(), Names{L"one"});
}

TEST_F(PersonalStore, symbolicLinkToCertificateIsFollowed) {
    const Issued one = issue(named("one"));
    write("elsewhere", pem(one) + keyPem(one));
    std::filesystem::create_symlink(path("elsewhere"), path("my/one.pem"));
    EXPECT_EQ(namesInPersonalStore(), Names{L"one"});
}

TEST_F(PersonalStore, certificateWithoutReadPermissionIsSkipped) {
    install("a.pem", issue(named("closed")));
    install("b.pem", issue(named("open")));
    std::filesystem::permissions(path("my/a.pem"), std::filesystem::perms::none);
    EXPECT_EXIT(
        {
            const bool held = becomeUnprivileged();
            _exit(held && namesInPersonalStore() == Names{L"open"} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PersonalStore, folderWithoutReadPermissionGivesAccessDenied) {
    std::filesystem::permissions(path("my"), std::filesystem::perms::none);
    EXPECT_EXIT(
        {
            const bool held = becomeUnprivileged();
            const OpenedStore store;
            _exit(held && !store.get() && platform::GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::permissions(path("my"), std::filesystem::perms(0755));
}

TEST_F(PersonalStore, readingLeavesTheErrorQueueAlone) {
    write("my/a.pem", "-----BEGIN CERTIFICATE-----\nnot base64!\n-----END CERTIFICATE-----\n");
    write("my/b.p12", "not an archive");
    install("c.pem", issue(named("one")));
    ERR_clear_error();
    ERR_raise(ERR_LIB_USER, 7);
    namesInPersonalStore();
    EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), 7);
    EXPECT_EQ(ERR_get_error(), 0UL);
}

} // namespace
} // namespace VexaSsl::test
