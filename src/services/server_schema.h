#pragma once

// The server's dialect of the one schema table (models/schema.h) and of the few SQLite
// forms whose meaning the server spells differently. The tables keep the columns, their
// order and the stored text forms of the SQLite file, so that a whole-data file gives the
// same bytes from either kind.

#include "models/schema.h"

#include <QString>
#include <QStringList>

namespace corvane::server {

// "name TYPE ..." for CREATE TABLE and ALTER TABLE ... ADD COLUMN. SQLite's integers and
// reals are 64 bits wide: BIGINT and DOUBLE PRECISION; an AUTOINCREMENT key is an identity
// column that still takes a given id (a restore keeps the ids). Texts compare and sort by
// their bytes, as SQLite's BINARY does: the "C" collation, whatever the database's own.
QString columnDeclaration(const schema::Column& column);
// CREATE TABLE with the columns that creation makes (those added later come from the
// upgrade, as on SQLite). SQLite never enforces the declared foreign key (foreign_keys is
// off), so records of an id no employee has any more stay valid: the server gets none.
QString createTableStatement(const schema::Table& table);
QString addColumnStatement(const schema::Table& table, int column);
// CREATE INDEX IF NOT EXISTS; a column "x COLLATE NOCASE" becomes an index on caseFolded(x).
QString createIndexStatement(const schema::Index& index);
// Every table, then every index, in creation order.
QStringList createStatements();
// The server's form of SQLite's data_version: a one-row counter that every statement that
// changes a table of the schema raises in its own transaction (a trigger per table), so a
// reader sees a commit of any clerk's program as a new number.
QStringList changeCounterStatements();
inline constexpr const char* kChangeCounterQuery = "SELECT n FROM corvane_changes";
// After rows were stored with their own ids (a restore): the next id the identity key gives
// is one past the largest (or past the last one it gave), as SQLite's AUTOINCREMENT
// continues; without it the server's sequence would start again at 1 and clash. Empty for a
// table without an identity key.
QString resyncIdentityStatement(const schema::Table& table);

// SQLite's NOCASE folds ASCII letters only ("É" and "é" stay different). The server's
// lower() under the "C" collation does the same, whatever the database's own collation;
// plain lower() would fold all of Unicode. `expression` must be of type text.
QString caseFolded(const QString& expression);
// SQLite's `expression LIKE pattern`: ASCII letters without regard to case, "%" and "_"
// as the only wildcards, no escape character (the server's LIKE escapes with "\").
QString likeCondition(const QString& expression, const QString& pattern);

// The statements of the bulk paths over a table's columns in schema order.
QString selectAllStatement(const schema::Table& table);
QString insertStatement(const schema::Table& table); // $1 ... $n
QString copyOutStatement(const schema::Table& table);
QString copyInStatement(const schema::Table& table);

} // namespace corvane::server
