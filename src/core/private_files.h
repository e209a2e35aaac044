#pragma once

#include <QString>

namespace vexto {

// The user's data (device id, account, e-mail, history, secrets) and caches
// are for this user alone: folders 0700 and files 0600 whatever the umask,
// and what an earlier version left wider is narrowed when met again.

// Creates dir (and any missing parent) and makes it 0700. False when it
// cannot be made so.
bool makePrivateDir(const QString &dir);

// Creates path empty when it is missing, 0600 before anything is written to
// it, or narrows the existing file to 0600. False when it cannot be made so.
bool makePrivateFile(const QString &path);

// Narrows the file at path to 0600; nothing when there is none.
bool narrowPrivateFile(const QString &path);

// The program's own data and cache folders, made 0700.
void makeOwnFoldersPrivate();

} // namespace vexto
