/*
 * Checks the binding helpers: a null string, spaces, or tabs and line breaks are stored as NULL,
 * while other text (even with outer spaces or Korean characters) is stored unchanged, and
 * SetParamNull stores NULL.
 */
#include "data/app_db_utils.h"
#include "data/database.h"

#include "support/temp_env.h"

namespace {

using DbUtilsTest = DbTest;

TEST_F(DbUtilsTest, BlankTextBindsNullAndOtherTextIsKeptAsGiven) {
  Db().ExecSql(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)"));
  struct Case {
    int key;
    QString text;
  };
  const Case cases[] = {{1, QString()}, {2, QStringLiteral("   ")}, {3, QStringLiteral("\t\r\n")},
                        {4, QStringLiteral(" a ")}, {5, QStringLiteral("메모")}};
  for (const Case& c : cases) {
    Statement q = Db().NewQuery(QStringLiteral("INSERT INTO t (k, v) VALUES (:k, :v)"));
    q.Bind("k", c.key);
    TAppDbUtils::SetParamTextOrNull(q, "v", c.text);
    q.Exec();
  }
  Statement nulled = Db().NewQuery(QStringLiteral("INSERT INTO t (k, v) VALUES (6, :v)"));
  TAppDbUtils::SetParamNull(nulled, "v");
  nulled.Exec();

  Statement q = Db().NewQuery(QStringLiteral("SELECT k, v IS NULL, v FROM t ORDER BY k"));
  // Expected results in key order 1 to 6; row 6 is the one bound through SetParamNull.
  const bool isNull[] = {true, true, true, false, false, true};
  const QString value[] = {{}, {}, {}, QStringLiteral(" a "), QStringLiteral("메모"), {}};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.Int64(1) != 0, isNull[i]) << i;
    EXPECT_EQ(q.Text(2), value[i]) << i;
  }
}

}  // namespace
