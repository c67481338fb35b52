#pragma once

#include <QString>

// The values of the `sync_status` column of every row the terminal exchanges
// with the store server. Every writer and reader uses these and no other texts.
namespace SyncStatus {

// Never synchronised, or (sales) changed on the terminal since the last upload.
inline const QString LocalOnly = QStringLiteral("local_only");
// A catalog row changed on the terminal and waiting for the next push.
inline const QString PendingSync = QStringLiteral("pending_sync");
// Acknowledged by the server or written from its snapshot.
inline const QString Synced = QStringLiteral("synced");
// Refused by the server for good; not sent again until a local change.
inline const QString SyncError = QStringLiteral("sync_error");

}  // namespace SyncStatus
