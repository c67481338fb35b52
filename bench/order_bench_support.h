#pragma once

#include <QString>

// The shared year database opened as the program's connection for the order
// and sale benchmarks (other benchmarks may have pointed it elsewhere).
namespace OrderBench {

void OpenYear();
QString StoreId();
QString MiddleBusinessDate();  // "yyyyMMdd" of a day in the middle of the year

}  // namespace OrderBench
