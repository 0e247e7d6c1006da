// Ed25519 keys and signatures of update archives, as standard base64 texts: a private key is its 32-byte
// seed, a public key its 32 raw bytes, a signature 64 bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>

namespace fv::UpdateKeys {

struct KeyPair {
    QString privateKey; // 44 characters
    QString publicKey;  // 44 characters
};

// A new key pair from the system's random source.
KeyPair make();

// Standard base64, every character checked; none for anything else.
std::optional<QByteArray> decode(const QString& text);

// The private key text, trimmed of white space and line breaks, read as a 32-byte seed; none when it is
// not one.
std::optional<QByteArray> privateSeed(const QString& text);
// The public key of a private key text; none when the text is not a private key.
std::optional<QString> publicKeyOf(const QString& privateKey);

// The signature of `data` under the private key text; none when the text is not a private key.
std::optional<QString> sign(std::span<const uint8_t> data, const QString& privateKey);

// Whether `signature` is a signature of `data` under one of `keys`, tried in order. A key that is not
// base64 of 32 bytes is skipped; a signature that is not base64 of 64 bytes verifies under none.
bool verify(std::span<const uint8_t> data, const QString& signature, const QStringList& keys);

// Whether the file at `path` is exactly `size` bytes and signed by one of `keys` (read memory-mapped);
// false when it can't be read.
bool verifyFile(const QString& path, qint64 size, const QString& signature, const QStringList& keys);

inline std::span<const uint8_t> bytes(const QByteArray& b) {
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

} // namespace fv::UpdateKeys
