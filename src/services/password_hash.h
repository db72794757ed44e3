#pragma once

#include <QString>

namespace corvane {

// The one hash form of every password and security answer: lowercase hexadecimal
// SHA-256 of the UTF-8 bytes of the secret followed by the salt text.
QString hashSecret(const QString& secret, const QString& salt);

} // namespace corvane
