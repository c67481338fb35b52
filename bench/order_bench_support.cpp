/*
 * Points the program's global connection at the process's copy of the cached year database and
 * finds a middle business day in it; OpenYear reopens only when the connection is on another file.
 */
#include "order_bench_support.h"

#include "support/year_database.h"

#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace OrderBench {

void OpenYear() {
  BenchDataFolder& folder = BenchDataFolder::Shared();
  if (dmDatabase && dmDatabase->DatabaseFile() == folder.DatabasePath()) return;
  TdmDatabase::FreeGlobal();
  // LOCALAPPDATA is the folder above the program's data folder.
  QDir root = QFileInfo(folder.DatabasePath()).dir();
  root.cdUp();
  qputenv("LOCALAPPDATA", QFile::encodeName(root.path()));
  TdmDatabase::EnsureGlobal();
}

QString StoreId() { return QStringLiteral("local-default-store"); }

QString MiddleBusinessDate() {
  static QString day;
  if (day.isEmpty()) {
    OpenYear();
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT business_date FROM orders WHERE store_profile_id = :store AND business_date IS NOT NULL "
        "ORDER BY business_date LIMIT 1 OFFSET (SELECT COUNT(*) / 2 FROM orders)"));
    q.Bind("store", StoreId());
    // The day is looked up once and kept; with no matching row, the fallback day is kept instead.
    day = q.Step() ? q.Text(0) : QStringLiteral("20260101");
  }
  return day;
}

}  // namespace OrderBench
