// Which files of the certificate folder are unused, and why.
#include "openssl/CertificateFolderTest.h"

#include "VexaPlatform/Certificates.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace VexaSsl::test {
namespace {

using Fault = platform::CertificateFileFault;
using Faults = std::map<std::string, Fault>;

class UnusedFiles : public CertificateFolderTest {
protected:
    // The faults by path inside the folder.
    Faults found() const {
        Faults faults;
        for (const platform::UnusedCertificateFile& file : platform::unusedCertificateFiles()) {
            faults[file.path.lexically_relative(folder)] = file.fault;
        }
        return faults;
    }
};

TEST_F(UnusedFiles, certificatesWithKeysAndAnchorsAreUsed) {
    const Issued one = issue(named("one"));
    install("a.pem", one);
    write("my/b.crt", pem(one));
    write("my/b.key", keyPem(one));
    write("root/c.pem", pem(one));
    EXPECT_EQ(found(), Faults{});
}

TEST_F(UnusedFiles, certificateWithoutKeyIsReported) {
    write("my/one.pem", pem(issue(named("one"))));
    EXPECT_EQ(found(), (Faults{{"my/one.pem", Fault::NoKey}}));
}

TEST_F(UnusedFiles, keyOfAnotherCertificateIsReported) {
    write("my/one.pem", pem(issue(named("one"))));
    write("my/one.key", keyPem(issue(named("two"))));
    EXPECT_EQ(found(), (Faults{{"my/one.pem", Fault::ForeignKey}}));
}

TEST_F(UnusedFiles, keyWithoutCertificateIsReportedForTheCertificateFile) {
    write("my/one.pem", keyPem(issue(named("one"))));
    EXPECT_EQ(found(), (Faults{{"my/one.pem", Fault::NoCertificate}}));
}

TEST_F(UnusedFiles, damagedFileIsReported) {
    const Issued one = issue(named("one"));
    for (const std::string damage :
         {"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
          "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n",
          "-----BEGIN CERTIFICATE-----\nnot base64!\n-----END CERTIFICATE-----\n"}) {
        write("my/one.pem", damage + pem(one) + keyPem(one));
        EXPECT_EQ(found(), (Faults{{"my/one.pem", Fault::Damaged}})) << damage;
    }
}

TEST_F(UnusedFiles, danglingLinkIsReported) {
    std::filesystem::create_symlink("gone.pem", path("my/one.pem"));
    std::filesystem::create_symlink("gone.pem", path("root/one.pem"));
    EXPECT_EQ(found(), (Faults{{"my/one.pem", Fault::Missing}, {"root/one.pem", Fault::Missing}}));
}

TEST_F(UnusedFiles, folderNamedLikeFileIsReported) {
    std::filesystem::create_directory(path("my/one.pem"));
    EXPECT_EQ(found(), (Faults{{"my/one.pem", Fault::NotAFile}}));
}

TEST_F(UnusedFiles, pkcs12WithWrongPasswordIsReported) {
    const Issued one = issue(named("one"));
    write("my/one.p12", pkcs12(one, {}, "right"));
    // An error of the host is not the reason.
    EXPECT_EQ(EVP_MD_fetch(nullptr, "unknown", nullptr), nullptr);
    EXPECT_EQ(found(), (Faults{{"my/one.p12", Fault::WrongPassword}}));
    write("my/one.p12.password", "right\n");
    EXPECT_EQ(found(), Faults{});
}

TEST_F(UnusedFiles, pkcs12WithKeyOrCertificateOnlyIsReported) {
    Issued keyOnly = issue(named("one"));
    keyOnly.certificate.reset();
    write("my/key.p12", pkcs12(keyOnly, {}, ""));
    Issued certificateOnly = issue(named("one"));
    certificateOnly.key.reset();
    write("my/certificate.p12", pkcs12(certificateOnly, {}, ""));
    EXPECT_EQ(found(),
              (Faults{{"my/key.p12", Fault::NoCertificate}, {"my/certificate.p12", Fault::NoKey}}));
}

TEST_F(UnusedFiles, unknownFileNameIsReported) {
    write("my/one.PEM", pem(issue(named("one"))));
    write("my/.one.pem.swp", "");
    EXPECT_EQ(found(), (Faults{{"my/one.PEM", Fault::UnknownExtension}}));
}

TEST_F(UnusedFiles, anchorFileWithoutCertificateIsReported) {
    write("root/one.pem", "nothing\n");
    EXPECT_EQ(found(), (Faults{{"root/one.pem", Fault::NoCertificate}}));
}

TEST_F(UnusedFiles, missingStoreIsReportedUnlikeMissingAnchors) {
    std::filesystem::remove(path("my"));
    std::filesystem::remove(path("root"));
    EXPECT_EQ(found(), (Faults{{"my", Fault::Missing}}));
}

TEST_F(UnusedFiles, repairedFileIsUsedAtOnce) {
    const Issued one = issue(named("one"));
    write("my/one.pem", pem(one));
    EXPECT_EQ(found().size(), 1U);
    write("my/one.key", keyPem(one));
    EXPECT_EQ(found(), Faults{});
}

TEST_F(UnusedFiles, fileWithoutReadPermissionIsReported) {
    install("one.pem", issue(named("one")));
    write("root/two.pem", pem(issue(named("two"))));
    ASSERT_EQ(::chmod(path("my/one.pem").c_str(), 0), 0);
    ASSERT_EQ(::chmod(path("root").c_str(), 0), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const Faults expected{{"my/one.pem", Fault::Denied}, {"root", Fault::Denied}};
    EXPECT_EXIT(
        {
            const bool held = becomeUnprivileged();
            _exit(held && found() == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(::chmod(path("root").c_str(), 0755), 0);
}

} // namespace
} // namespace VexaSsl::test
