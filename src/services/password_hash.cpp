/*
 * Turns a secret and its salt into the same 64-character text every time.
 */
#include "services/password_hash.h"

#include <QCryptographicHash>

namespace corvane {

QString hashSecret(const QString& secret, const QString& salt)
{
    const QByteArray digest = QCryptographicHash::hash((secret + salt).toUtf8(), QCryptographicHash::Sha256);
    // Hex digits are ASCII, so Latin-1 decoding loses nothing.
    return QString::fromLatin1(digest.toHex());
}

} // namespace corvane
