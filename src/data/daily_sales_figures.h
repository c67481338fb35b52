#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class TdmDatabase;

// The tables that keep the assistant's sales figures of closed business days:
// daily_sales_figures, one row per store, figure, day and key, so a question
// over months reads a few thousand small rows instead of every order, line and
// payment of the period; and daily_sales_days, one row per kept day and store
// (the day as the number yyyymmdd).
//
// A day's figures count only while its daily_sales_days row exists. Every
// write that can change a day's figures deletes that day's rows through the
// triggers made here, whatever code writes: a refund of an old sale, a restored
// page, a status change, a session reopened. The reader rebuilds a day without
// its row from the stored orders before it reads it; a new sale of the open day
// finds no row to delete and writes nothing.
namespace DailySalesFigures {

// The definition of the kept figures: the tables, their triggers and what each
// figure counts (assistant/sales_ai_daily_figures.cpp). Raise it when any of
// them changes: the tables are then made anew and every kept day is rebuilt.
inline constexpr const char* kVersion = "4";

// Creates the tables and the triggers of the tables that exist (the table-
// service tables come later at start-up, and call this again). A table or
// trigger that is missing is made again; when the stored definition is another
// version, the tables and their triggers are dropped and made anew, so every
// day is rebuilt.
void EnsureSchema(TdmDatabase& db);

// The columns of each table whose changes the triggers follow: a figure may
// read these and no others.
std::vector<std::pair<QString, QStringList>> WatchedColumns();

}  // namespace DailySalesFigures
