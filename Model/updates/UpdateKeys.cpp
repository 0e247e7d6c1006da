/*
 * Makes, reads and uses Ed25519 keys through libsodium, with every key and signature crossing the
 * interface as base64 text. Private keys travel as seeds: privateSeed checks the text, and
 * fromSeed expands it into a full key pair for the length of one call. The library must be started
 * before other use, which make does directly and the remaining operations do by way of decode.
 * verifyFile maps a file and hands its bytes to verify.
 */
#include "updates/UpdateKeys.h"

#include <QFile>

#include <sodium.h>

#include <array>
#include <cstdlib>

namespace fv::UpdateKeys {
namespace {

// The static is initialised once, even when threads race here. sodium_init gives 0 the first time
// and 1 when already started, so only a negative result is a failure.
void ready() {
    // Safe to call from any thread, any number of times; it fails only without a random source.
    static const bool started = sodium_init() >= 0;
    if (!started) std::abort();
}

QString encode(const unsigned char* data, size_t size) {
    // The length macro counts a closing zero: 32 bytes need 44 characters plus 1, so 45 are
    // reserved and one is cut off below.
    QByteArray out(qsizetype(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL)), '\0');
    sodium_bin2base64(out.data(), size_t(out.size()), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.chop(1); // the terminating zero
    return QString::fromLatin1(out);
}

// The key pair whose seed is `seed` (32 bytes).
struct Keys {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
    // The secret key is wiped whenever a Keys goes out of scope, so early returns are covered too.
    ~Keys() { sodium_memzero(secretKey.data(), secretKey.size()); }
};

// The seed must hold crypto_sign_SEEDBYTES bytes, as its length is not checked here. make
// allocates that many, and the other callers go through privateSeed.
void fromSeed(Keys& keys, const QByteArray& seed) {
    crypto_sign_seed_keypair(keys.publicKey.data(), keys.secretKey.data(),
                             reinterpret_cast<const unsigned char*>(seed.constData()));
}

// libsodium reads a message through its pointer even when it is empty.
const unsigned char* message(std::span<const uint8_t> data) {
    static const unsigned char none = 0;
    return data.empty() ? &none : data.data();
}

} // namespace

KeyPair make() {
    ready();
    QByteArray seed(crypto_sign_SEEDBYTES, '\0');
    randombytes_buf(seed.data(), size_t(seed.size()));
    Keys keys;
    fromSeed(keys, seed);
    KeyPair pair{encode(reinterpret_cast<const unsigned char*>(seed.constData()), size_t(seed.size())),
                 encode(keys.publicKey.data(), keys.publicKey.size())};
    // This must come after encode has read the seed for the key text.
    sodium_memzero(seed.data(), size_t(seed.size()));
    return pair;
}

std::optional<QByteArray> decode(const QString& text) {
    ready();
    const QByteArray in = text.toUtf8();
    // Decoded bytes are never more than the characters they came from, so the text's length is
    // room enough; the real length is set afterwards.
    QByteArray out(in.size(), '\0');
    size_t length = 0;
    // The first nullptr allows no characters to be skipped, and the last makes trailing characters
    // an error instead of a stopping point. Empty text decodes to zero bytes, which the callers'
    // length checks refuse.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()), in.constData(),
                          size_t(in.size()), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.truncate(qsizetype(length));
    return out;
}

std::optional<QByteArray> privateSeed(const QString& text) {
    // decode refuses white space, so a key with a trailing line break passes only because it is
    // trimmed here. verify does not trim its texts.
    std::optional<QByteArray> seed = decode(text.trimmed());
    if (!seed || seed->size() != crypto_sign_SEEDBYTES) return std::nullopt;
    return seed;
}

std::optional<QString> publicKeyOf(const QString& privateKey) {
    const std::optional<QByteArray> seed = privateSeed(privateKey);
    if (!seed) return std::nullopt;
    Keys keys;
    fromSeed(keys, *seed);
    return encode(keys.publicKey.data(), keys.publicKey.size());
}

std::optional<QString> sign(std::span<const uint8_t> data, const QString& privateKey) {
    const std::optional<QByteArray> seed = privateSeed(privateKey);
    if (!seed) return std::nullopt;
    Keys keys;
    fromSeed(keys, *seed);
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    if (crypto_sign_detached(signature.data(), nullptr, message(data), data.size(), keys.secretKey.data()) !=
        0)
        return std::nullopt;
    return encode(signature.data(), signature.size());
}

// An empty key list verifies nothing. Several keys let archives signed with different trusted keys
// pass.
bool verify(std::span<const uint8_t> data, const QString& signature, const QStringList& keys) {
    const std::optional<QByteArray> sig = decode(signature);
    if (!sig || sig->size() != crypto_sign_BYTES) return false;
    for (const QString& text : keys) {
        const std::optional<QByteArray> key = decode(text);
        if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) continue;
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->constData()),
                                        message(data), data.size(),
                                        reinterpret_cast<const unsigned char*>(key->constData())) == 0)
            return true;
    }
    return false;
}

bool verifyFile(const QString& path, qint64 size, const QString& signature, const QStringList& keys) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size) return false;
    // Zero bytes can't be mapped, so an empty file is verified as an empty span.
    if (size == 0) return verify({}, signature, keys);
    const uchar* mapped = file.map(0, size);
    if (!mapped) return false;
    // The mapping must last until verify returns, because the span points straight into it.
    const bool ok = verify({mapped, size_t(size)}, signature, keys);
    file.unmap(const_cast<uchar*>(mapped));
    return ok;
}

} // namespace fv::UpdateKeys
