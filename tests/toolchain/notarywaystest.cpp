// The ways between the client and the service: addresses, proxies, certificates, a wire that breaks, a person
// who watches or cancels.

#include "toolchain/bundlebuilder.h"
#include "toolchain/notaryfixture.h"
#include "toolchain/relay.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

using namespace Qt::StringLiterals;
using bundlebuilder::readFile;
using bundlebuilder::writeFile;

namespace {

bool hasAddressSix()
{
    const int descriptor = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool isThere =
        descriptor >= 0 && bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (descriptor >= 0)
        close(descriptor);
    return isThere;
}

class NotaryWays : public NotaryFixture {
protected:
    [[nodiscard]] quint16 servicePort() const { return quint16(QUrl(origin()).port()); }

    /// What a person may write into the service's file.
    void configure(const QString &entry, const QString &value) const
    {
        QJsonObject form = QJsonDocument::fromJson(readFile(serviceFile())).object();
        form.insert(entry, value);
        writeFile(serviceFile(), QJsonDocument(form).toJson());
    }

    /// Has the client ask at the relay in the place of the service.
    void askThrough(const Relay &relay) const
    {
        const QByteArray form = readFile(serviceFile());
        writeFile(serviceFile(),
                  QByteArray(form).replace(":" + QByteArray::number(servicePort()) + "/",
                                           ":" + QByteArray::number(relay.port()) + "/"));
    }

    [[nodiscard]] QString serviceFile() const { return statePath(u"notary/service.json"_s); }

    /// What a file looks like while it is being written.
    [[nodiscard]] QStringList halfFiles() const
    {
        QStringList found;
        QDirIterator files(path(u"."_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString name = QFileInfo(files.next()).fileName();
            if (name.startsWith(u'.') && name.section(u'.', -1).size() == 6)
                found.append(files.filePath());
        }
        return found;
    }
};

} // namespace

TEST_F(NotaryWays, anUploadGoesOverTheOtherFamilyOfAddresses)
{
    const ToolResult started =
        run(u"/usr/bin/sealwright-notaryd"_s, {u"--listen"_s, u"[::1]:0"_s, u"--control"_s});
    ASSERT_EQ(started.status, hasAddressSix() ? 0 : 1) << started.error.toStdString();
    if (started.status != 0) { // a machine without IPv6
        EXPECT_TRUE(started.error.contains(u"cannot listen at ::1"_s)) << started.error.toStdString();
        return;
    }
    EXPECT_TRUE(started.output.startsWith(u"https://[::1]:"_s));
    const ToolResult reply = upload(makeArchive());
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(reply.error.contains(u"notary service at [::1]:"_s)) << reply.error.toStdString();
    EXPECT_TRUE(pollToTheEnd(uuidIn(reply)).output.contains(u"LogFileURL: file:///"_s));
}

/// Readers cut a failure behind its first closing bracket.
TEST_F(NotaryWays, anAddressInBracketsStandsBehindTheToolsOwn)
{
    configure(u"api"_s, u"https://[::1]:1/notary/v2"_s);
    const ToolResult reply = altool({u"--notarization-history"_s, u"0"_s});
    EXPECT_EQ(reply.status, 1);
    const QString rest = reply.error.section(u']', 1);
    EXPECT_TRUE(rest.startsWith(u" *** Error: The service at [::1]:1 could not be reached"_s))
        << reply.error.toStdString();
}

TEST_F(NotaryWays, aProxyIsAskedIfThereIsOne)
{
    const Relay proxy(servicePort(), Relay::Role::proxy);
    configure(u"proxy"_s, u"http://127.0.0.1:%1"_s.arg(proxy.port()));
    EXPECT_FALSE(uuidIn(upload(makeArchive())).isEmpty());
    EXPECT_GT(proxy.connections(), 0);
    EXPECT_GT(proxy.bytesFromClient(), 5000);
}

TEST_F(NotaryWays, aProxyOfTheEnvironmentIsAskedIfItIsOfThisMachine)
{
    const Relay proxy(servicePort(), Relay::Role::proxy);
    qputenv("https_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.port()));
    const ToolResult reply = altool({u"--notarization-history"_s, u"0"_s});
    qunsetenv("https_proxy");
    EXPECT_EQ(reply.status, 0) << reply.error.toStdString();
    EXPECT_EQ(proxy.connections(), 1);
}

TEST_F(NotaryWays, aProxyThatRefusesIsNamedAsTheReason)
{
    const Relay proxy(servicePort(), Relay::Role::refusingProxy);
    configure(u"proxy"_s, u"http://127.0.0.1:%1"_s.arg(proxy.port()));
    const ToolResult reply = upload(makeArchive());
    EXPECT_EQ(reply.status, 1);
    EXPECT_TRUE(reply.error.contains(u"the proxy refuses the connection (HTTP 403)"_s))
        << reply.error.toStdString();
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(NotaryWays, aServiceOfAnotherAuthorityIsAskedNothing)
{
    ASSERT_EQ(run(u"/usr/bin/openssl"_s,
                  {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:P-256"_s,
                   u"-nodes"_s, u"-keyout"_s, path(u"other.key"_s), u"-out"_s, path(u"other.pem"_s),
                   u"-subj"_s, u"/CN=Another authority"_s})
                  .status,
              0);
    const toolchain::notary::ServiceConfig right = config();
    configure(u"ca"_s, path(u"other.pem"_s));
    const ToolResult reply = upload(makeArchive());
    EXPECT_EQ(reply.status, 1);
    EXPECT_TRUE(reply.error.contains(u"the service's certificate is not trusted"_s))
        << reply.error.toStdString();
    configure(u"ca"_s, right.ca);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_FALSE(uuidIn(upload(makeArchive())).isEmpty());
}

TEST_F(NotaryWays, aResetOnTheWireCostsATryAndNoResult)
{
    Relay relay(servicePort(), Relay::Role::wire);
    relay.resetAfter(1'000'000, 2);
    askThrough(relay);
    const ToolResult reply = upload(makeArchive(u"Large.zip"_s, 6'000'000));
    EXPECT_FALSE(uuidIn(reply).isEmpty()) << reply.error.toStdString();
    EXPECT_EQ(relay.resets(), 2);
}

TEST_F(NotaryWays, aRefusalBeforeTheBodyCostsNoneOfTheBody)
{
    const Relay relay(servicePort(), Relay::Role::wire);
    ASSERT_EQ(setFaults(faultAt(putting, "s3-error", -1, R"("AccessDenied")")), 200);
    askThrough(relay);
    const ToolResult reply = upload(makeArchive(u"Large.zip"_s, 20'000'000));
    EXPECT_EQ(reply.status, 1);
    EXPECT_TRUE(reply.error.contains(u"AccessDenied"_s)) << reply.error.toStdString();
    EXPECT_LT(relay.bytesFromClient(), 1'000'000);
}

TEST_F(NotaryWays, aSignalEndsEachPhaseAndLeavesNothingHalf)
{
    const QString decided = decidedRequest();
    const QString archive = makeArchive();
    const QByteArray bytes = readFile(archive);
    for (const NotaryCall *call : {&listing, &submitting, &putting, &asking, &logging, &reading}) {
        forgetRequests();
        ASSERT_EQ(setFaults(faultAt(*call, "delay", -1)), 200);
        const auto process = start(xcrun, commandFor(*call, archive, decided));
        ASSERT_TRUE(waitUntil([&] { return requestsTo(*call) > 0; })) << call->name;
        process->terminate();
        ASSERT_TRUE(process->waitForFinished(-1));
        EXPECT_EQ(process->exitStatus(), QProcess::CrashExit) << call->name;
        EXPECT_EQ(process->exitCode(), SIGTERM) << call->name;
        EXPECT_EQ(process->readAllStandardOutput(), QByteArray()) << call->name;
        EXPECT_EQ(halfFiles(), QStringList()) << call->name;
        EXPECT_EQ(readFile(archive), bytes);
    }
    ASSERT_EQ(setFaults("[]"), 200);
    EXPECT_FALSE(uuidIn(upload(archive)).isEmpty());
}

TEST_F(NotaryWays, progressIsShownToAPersonAtATerminal)
{
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_TRUE(terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0);
    const QByteArray name = ptsname(terminal);
    const auto process = start(xcrun, commandFor(putting, makeArchive(u"Large.zip"_s, 3 << 20), {}), [&name] {
        const int end = open(name.constData(), O_RDWR | O_NOCTTY);
        dup2(end, STDERR_FILENO);
    });
    const int kept =
        open(name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC); // what was shown stays until it is read
    const ToolResult reply = finish(*process);
    QByteArray shown(8192, '\0');
    shown.resize(std::max<ssize_t>(0, read(terminal, shown.data(), std::size_t(shown.size()))));
    close(kept);
    close(terminal);
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(reply.output.startsWith(u"No errors uploading "_s));
    EXPECT_TRUE(shown.startsWith("altool: uploading to the notary service at ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\r")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(" % of 3.0 MB, ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("\r\n")) << shown.toStdString();
}

TEST_F(NotaryWays, theChoiceOfAServiceIsKeptAndTold)
{
    const auto choose = [this](const QString &choice) { return run(keychain, {u"use-notary"_s, choice}); };
    EXPECT_EQ(choose(u"apple"_s).output, u"notary service: appstoreconnect.apple.com:443\n"_s);
    EXPECT_EQ(config().api, u"https://appstoreconnect.apple.com/notary/v2"_s);
    EXPECT_EQ(choose(u"https://notary.example:8443/"_s).output, u"notary service: notary.example:8443\n"_s);
    EXPECT_EQ(config().upload, u"https://notary.example:8443/s3/{bucket}/{object}"_s);
    EXPECT_EQ(choose(u"local"_s).output, u"notary service: of this machine\n"_s);
    const QString own = origin();
    EXPECT_FALSE(uuidIn(upload(makeArchive())).isEmpty());
    EXPECT_EQ(choose(own).status, 0); // by its address it is trusted too
    EXPECT_FALSE(uuidIn(upload(makeArchive())).isEmpty());
}

TEST_F(NotaryWays, theHelpOfAltoolSaysWhichServiceIsAsked)
{
    const auto help = [this] { return run(xcrun, {u"altool"_s, u"--help"_s}).output; };
    EXPECT_TRUE(help().contains(u"\nThe notary service that is asked is that of this machine; "_s));
    ASSERT_EQ(run(keychain, {u"use-notary"_s, u"apple"_s}).status, 0);
    EXPECT_TRUE(help().contains(u"\nThe notary service that is asked is appstoreconnect.apple.com:443; "_s));
    writeFile(serviceFile(), "[]");
    EXPECT_TRUE(help().contains(u"\nThe notary service cannot be asked: "_s));
}

TEST_F(NotaryWays, whatIsNoChoiceOfAServiceChangesNothing)
{
    const QByteArray before = readFile(serviceFile());
    for (const QString &choice :
         {u"folder"_s, u"http://notary.example"_s, u"ftp://127.0.0.1"_s, QString(), u"https://"_s,
          u"https://me:secret@notary.example"_s, u"https://notary.example/?key=secret"_s, u"Apple"_s}) {
        const ToolResult reply = run(keychain, {u"use-notary"_s, choice});
        EXPECT_EQ(reply.status, 1) << choice.toStdString();
        EXPECT_FALSE(reply.error.contains(u"secret@"_s)) << reply.error.toStdString();
        EXPECT_EQ(readFile(serviceFile()), before) << choice.toStdString();
    }
}

TEST_F(NotaryWays, aServiceInTheForegroundSaysAtOnceWhereItListens)
{
    const auto service = start(u"/usr/bin/sealwright-notaryd"_s, {u"--foreground"_s});
    ASSERT_TRUE(service->waitForReadyRead(-1));
    const QByteArray line = service->readLine();
    EXPECT_TRUE(line.startsWith("https://127.0.0.1:") && line.endsWith('\n')) << line.toStdString();
    service->terminate();
    ASSERT_TRUE(service->waitForFinished(-1));
    EXPECT_EQ(service->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service->exitCode(), 0);
}

TEST_F(NotaryWays, aKeyIsKeptUnderGoodIdentifiersOnly)
{
    ASSERT_EQ(run(u"/usr/bin/openssl"_s,
                  {u"genpkey"_s, u"-algorithm"_s, u"EC"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:P-256"_s,
                   u"-out"_s, path(u"AuthKey_ABCDE12345.p8"_s)})
                  .status,
              0);
    const QString file = path(u"AuthKey_ABCDE12345.p8"_s);
    const QString issuer = u"57246542-96fe-1a63-e053-0824d011072a"_s;
    EXPECT_EQ(run(keychain, {u"add-api-key"_s, u"new"_s, u"--issuer"_s, issuer, file}).status, 0);
    EXPECT_EQ(run(keychain, {u"add-api-key"_s, u"new"_s, u"--issuer"_s, u"somebody"_s, file}).status, 1);
    EXPECT_EQ(run(keychain, {u"add-api-key"_s, u"new"_s, u"--key-id"_s, u"../x"_s, file}).status, 1);
}
