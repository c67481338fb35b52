#pragma once

#include <QString>

// A database with a busy shop's year of counter sales (100,000 orders with three
// lines each, one option per line, a payment and an attempt per order), built
// once per benchmark process in a temporary data folder and left open as the
// program's connection.
namespace OrderBenchDb {

void Ensure();
QString StoreId();
QString MiddleBusinessDate();  // "yyyyMMdd", a day in the middle of the year

}  // namespace OrderBenchDb
