#include "formats/notary/apikey.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <array>
#include <mutex>

#include "formats/cryptography.h"
#include "formats/keychain/privatefile.h"
#include "formats/notary/serviceconfig.h"
#include "formats/statefolder.h"

using namespace Qt::StringLiterals;
using platform::Error;
using platform::Outcome;
using platform::Result;

namespace toolchain::notary {

namespace {

constexpr int halfOfSignature = 32;
constexpr qint64 backdated = 60; // seconds, for a clock that is a little ahead
constexpr qint64 lifetime = 1140; // seconds; the service takes 1200 at most
constexpr int keyIdLength = 10;

bool isOnP256(EVP_PKEY *key)
{
    std::array<char, 64> group{};
    return key && EVP_PKEY_is_a(key, "EC")
        && EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group.data(), group.size(),
                                          nullptr)
        && QByteArrayView(group.data()) == "prime256v1";
}

int noPassphrase(char *, int, int, void *)
{
    return 0;
}

/// Base64 of the DER form, without the lines that PEM puts around it, is taken as well.
QByteArray pemOf(const QByteArray &text)
{
    if (text.contains("-----BEGIN"))
        return text;
    const auto der = QByteArray::fromBase64Encoding(text.simplified().replace(' ', QByteArray()),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    return der ? "-----BEGIN PRIVATE KEY-----\n" + (*der).toBase64() + "\n-----END PRIVATE KEY-----\n"
               : QByteArray();
}

/// Null if it is none on the curve P-256.
PrivateKey readPrivateKey(const QByteArray &pem)
{
    const std::unique_ptr<BIO, int (*)(BIO *)> memory(BIO_new_mem_buf(pem.constData(), int(pem.size())),
                                                      BIO_free);
    const PrivateKey result(PEM_read_bio_PrivateKey(memory.get(), nullptr, noPassphrase, nullptr),
                            EVP_PKEY_free);
    return isOnP256(result.get()) ? result : PrivateKey();
}

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray derSignature(EVP_PKEY *key, const QByteArray &text)
{
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.constData());
    size_t length = 0;
    if (EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1
        || EVP_DigestSign(context.get(), nullptr, &length, bytes, size_t(text.size())) != 1)
        return {};
    QByteArray signature(qsizetype(length), '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length, bytes,
                       size_t(text.size()))
        != 1)
        return {};
    signature.truncate(qsizetype(length));
    return signature;
}

/// A token's signature is the two numbers side by side (RFC 7518, section 3.4), not the DER form of them.
QByteArray rawSignature(const QByteArray &der)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    const std::unique_ptr<ECDSA_SIG, void (*)(ECDSA_SIG *)> signature(
        d2i_ECDSA_SIG(nullptr, &bytes, long(der.size())), ECDSA_SIG_free);
    QByteArray raw(2 * halfOfSignature, '\0');
    auto *out = reinterpret_cast<unsigned char *>(raw.data());
    if (!signature || BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), out, halfOfSignature) < 0
        || BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), out + halfOfSignature, halfOfSignature) < 0)
        return {};
    return raw;
}

QByteArray header(const ApiKey &key)
{
    return QJsonDocument(QJsonObject{{u"alg"_s, u"ES256"_s}, {u"kid"_s, key.keyId}, {u"typ"_s, u"JWT"_s}})
        .toJson(QJsonDocument::Compact);
}

QByteArray claims(const ApiKey &key, const QDateTime &now)
{
    const qint64 issued = now.toSecsSinceEpoch() - backdated;
    QJsonObject form{{u"aud"_s, u"appstoreconnect-v1"_s}, {u"iat"_s, issued}, {u"exp"_s, issued + lifetime}};
    if (key.issuerId.isEmpty())
        form.insert(u"sub"_s, u"user"_s);
    else
        form.insert(u"iss"_s, key.issuerId);
    return QJsonDocument(form).toJson(QJsonDocument::Compact);
}

QByteArray newPrivateKey()
{
    const PrivateKey key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::unique_ptr<BIO, int (*)(BIO *)> memory(BIO_new(BIO_s_mem()), BIO_free);
    if (!key
        || PEM_write_bio_PKCS8PrivateKey(memory.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return writtenTo(memory.get());
}

QString newKeyId()
{
    const QByteArray letters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString text;
    for (int index = 0; index < keyIdLength; ++index)
        text += QLatin1Char(letters.at(QRandomGenerator::system()->bounded(letters.size())));
    return text;
}

} // namespace

Result<ApiKey> apiKeyFromItem(const QByteArray &item)
{
    const QJsonDocument document = QJsonDocument::fromJson(item.trimmed());
    if (!document.isObject())
        return Error{
            u"it holds a password, and the notary service takes API keys only; make one at App Store Connect "
            "and keep it with sealwright-keychain add-api-key"_s};
    const QJsonObject form = document.object();
    const QJsonValue text = form.contains(u"private_key"_s) ? form[u"private_key"] : form[u"key"];
    const ApiKey key{form[u"key_id"].toString(), form[u"issuer_id"].toString(),
                     pemOf(text.toString().toUtf8()), form[u"team"].toString(), form[u"apple_id"].toString()};
    if (key.keyId.isEmpty() || key.privateKey.isEmpty())
        return Error{u"it holds no API key: key_id or private_key is missing"_s};
    if (!privateKeyOf(key))
        return Error{u"its API key is damaged, or no key on the curve P-256"_s};
    return key;
}

QByteArray itemOf(const ApiKey &key)
{
    QJsonObject form{{u"key_id"_s, key.keyId}, {u"private_key"_s, QString::fromLatin1(key.privateKey)}};
    if (!key.issuerId.isEmpty())
        form.insert(u"issuer_id"_s, key.issuerId);
    if (!key.team.isEmpty())
        form.insert(u"team"_s, key.team);
    if (!key.appleId.isEmpty())
        form.insert(u"apple_id"_s, key.appleId);
    return QJsonDocument(form).toJson(QJsonDocument::Compact);
}

/// Reading a key takes as long as all else that makes a token, and each token wants it: the latest is kept.
PrivateKey privateKeyOf(const ApiKey &key)
{
    static std::mutex mutex;
    static QByteArray latestText;
    static PrivateKey latest;
    const std::scoped_lock lock(mutex);
    if (!latest || latestText != key.privateKey) {
        latestText = key.privateKey;
        latest = readPrivateKey(latestText);
    }
    return latest;
}

QByteArray publicKeyOf(const ApiKey &key)
{
    const PrivateKey pair = privateKeyOf(key);
    const std::unique_ptr<BIO, int (*)(BIO *)> memory(BIO_new(BIO_s_mem()), BIO_free);
    return pair && PEM_write_bio_PUBKEY(memory.get(), pair.get()) == 1 ? writtenTo(memory.get())
                                                                       : QByteArray();
}

QByteArray makeToken(const ApiKey &key, const QDateTime &now)
{
    const PrivateKey pair = privateKeyOf(key);
    if (!pair)
        return {};
    const QByteArray signedPart = base64Url(header(key)) + '.' + base64Url(claims(key, now));
    return signedPart + '.' + base64Url(rawSignature(derSignature(pair.get(), signedPart)));
}

Result<ApiKey> makeLocalApiKey()
{
    const ApiKey key{newKeyId(), QUuid::createUuid().toString(QUuid::WithoutBraces), newPrivateKey(), {}, {}};
    if (key.privateKey.isEmpty())
        return Error{u"no key could be made"_s};
    const Outcome enrolled = enrol(key);
    return enrolled ? Result<ApiKey>(key) : enrolled.failure();
}

Outcome enrol(const ApiKey &key)
{
    const QString folder = serviceFolder() + u"/keys"_s;
    const Outcome made = makePrivateFolder(folder);
    if (!made)
        return made;
    const QJsonObject form{{u"key_id"_s, key.keyId},
                           {u"issuer_id"_s, key.issuerId},
                           {u"public_key"_s, QString::fromLatin1(publicKeyOf(key))}};
    return writePrivateFile(folder + u'/' + key.keyId + u".json"_s, QJsonDocument(form).toJson());
}

} // namespace toolchain::notary
