#pragma once

#include <QString>

namespace Home {

// The current user's home folder: $HOME, or the account's home when unset.
// Read on every call so that tests can point it at a fixture.
QString path();

}  // namespace Home
