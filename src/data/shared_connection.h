#pragma once

#include <QString>

struct sqlite3;

// The shared connection as the raw side reaches it. The database module owns
// it and hands it over while it exists; the schema manager opens, reopens and
// inspects it through this face alone.
class ISharedConnection {
 public:
  virtual bool IsOpen() const = 0;
  virtual sqlite3* GetSqliteHandle() const = 0;
  virtual const QString& DatabaseFile() const = 0;
  virtual void OpenConnection(const QString& path) = 0;
  virtual void CloseConnection() = 0;

 protected:
  ~ISharedConnection() = default;
};
