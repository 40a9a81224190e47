#include "platform/sqlite_db.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

using Vimbo::Tessary::Utility::Detail::StatementRef;

namespace {

[[noreturn]] void raise(int code, const std::string& message) { throw CppSQLite3Exception(code, message); }

[[noreturn]] void raiseFrom(sqlite3* db, int rc) {
    // The connection's message describes the last failure; fall back to the code's text.
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    raise(rc, msg ? msg : "unknown SQLite error");
}

StatementRef own(sqlite3_stmt* stmt) {
    return StatementRef(stmt, [](sqlite3_stmt* s) { sqlite3_finalize(s); });
}

}  // namespace

// ---- CppSQLite3Exception ----

CppSQLite3Exception::CppSQLite3Exception(int errorCode, std::string message)
    : mnErrCode(errorCode), mMessage(std::string(errorCodeAsString(errorCode)) + "[" +
                                     std::to_string(errorCode) + "]: " + std::move(message)) {}

const char* CppSQLite3Exception::errorCodeAsString(int code) {
    switch (code & 0xFF) {
    case SQLITE_OK: return "SQLITE_OK";
    case SQLITE_ERROR: return "SQLITE_ERROR";
    case SQLITE_INTERNAL: return "SQLITE_INTERNAL";
    case SQLITE_PERM: return "SQLITE_PERM";
    case SQLITE_ABORT: return "SQLITE_ABORT";
    case SQLITE_BUSY: return "SQLITE_BUSY";
    case SQLITE_LOCKED: return "SQLITE_LOCKED";
    case SQLITE_NOMEM: return "SQLITE_NOMEM";
    case SQLITE_READONLY: return "SQLITE_READONLY";
    case SQLITE_INTERRUPT: return "SQLITE_INTERRUPT";
    case SQLITE_IOERR: return "SQLITE_IOERR";
    case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND: return "SQLITE_NOTFOUND";
    case SQLITE_FULL: return "SQLITE_FULL";
    case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL: return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY: return "SQLITE_EMPTY";
    case SQLITE_SCHEMA: return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
    case SQLITE_MISUSE: return "SQLITE_MISUSE";
    case SQLITE_NOLFS: return "SQLITE_NOLFS";
    case SQLITE_AUTH: return "SQLITE_AUTH";
    case SQLITE_FORMAT: return "SQLITE_FORMAT";
    case SQLITE_RANGE: return "SQLITE_RANGE";
    case SQLITE_NOTADB: return "SQLITE_NOTADB";
    case SQLITE_ROW: return "SQLITE_ROW";
    case SQLITE_DONE: return "SQLITE_DONE";
    default: break;
    }
    return code == CPPSQLITE_ERROR ? "CPPSQLITE_ERROR" : "UNKNOWN_ERROR";
}

// ---- CppSQLite3Binary ----

void CppSQLite3Binary::setBinary(const unsigned char* data, int length) {
    if (!data || length <= 0) {
        mBuf.clear();
        return;
    }
    mBuf.assign(data, data + length);
}

unsigned char* CppSQLite3Binary::allocBuffer(int length) {
    mBuf.assign(length > 0 ? static_cast<size_t>(length) : 0, 0);
    return mBuf.empty() ? nullptr : mBuf.data();
}

// ---- CppSQLite3Query ----

CppSQLite3Query::CppSQLite3Query(sqlite3* db, StatementRef stmt, bool eof)
    : mpDB(db), mVM(std::move(stmt)), mbEof(eof), mnCols(mVM ? sqlite3_column_count(mVM.get()) : 0) {}

void CppSQLite3Query::checkVM() const {
    if (!mVM) raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

void CppSQLite3Query::checkField(int field) const {
    checkVM();
    if (field < 0 || field >= mnCols) raise(CPPSQLITE_ERROR, "Invalid field index requested");
    if (mbEof) raise(CPPSQLITE_ERROR, "No current row");
}

int CppSQLite3Query::numFields() const {
    checkVM();
    return mnCols;
}

int CppSQLite3Query::fieldIndex(const char* field) const {
    checkVM();
    if (field) {
        for (int i = 0; i < mnCols; ++i) {
            const char* name = sqlite3_column_name(mVM.get(), i);
            if (name && std::strcmp(name, field) == 0) return i;
        }
    }
    raise(CPPSQLITE_ERROR, std::string("Invalid field name requested: ") + (field ? field : "(null)"));
}

const char* CppSQLite3Query::fieldName(int col) const {
    checkVM();
    if (col < 0 || col >= mnCols) raise(CPPSQLITE_ERROR, "Invalid field index requested");
    return sqlite3_column_name(mVM.get(), col);
}

const char* CppSQLite3Query::fieldDeclType(int col) const {
    checkVM();
    if (col < 0 || col >= mnCols) raise(CPPSQLITE_ERROR, "Invalid field index requested");
    return sqlite3_column_decltype(mVM.get(), col);
}

int CppSQLite3Query::fieldDataType(int col) const {
    checkField(col);
    return sqlite3_column_type(mVM.get(), col);
}

int CppSQLite3Query::getIntField(int field, int nullValue) const {
    if (fieldDataType(field) == SQLITE_NULL) return nullValue;
    return sqlite3_column_int(mVM.get(), field);
}
int CppSQLite3Query::getIntField(const char* field, int nullValue) const {
    return getIntField(fieldIndex(field), nullValue);
}

long long CppSQLite3Query::getInt64Field(int field, long long nullValue) const {
    if (fieldDataType(field) == SQLITE_NULL) return nullValue;
    return sqlite3_column_int64(mVM.get(), field);
}
long long CppSQLite3Query::getInt64Field(const char* field, long long nullValue) const {
    return getInt64Field(fieldIndex(field), nullValue);
}

double CppSQLite3Query::getFloatField(int field, double nullValue) const {
    if (fieldDataType(field) == SQLITE_NULL) return nullValue;
    return sqlite3_column_double(mVM.get(), field);
}
double CppSQLite3Query::getFloatField(const char* field, double nullValue) const {
    return getFloatField(fieldIndex(field), nullValue);
}

const char* CppSQLite3Query::getStringField(int field, const char* nullValue) const {
    if (fieldDataType(field) == SQLITE_NULL) return nullValue;
    const unsigned char* text = sqlite3_column_text(mVM.get(), field);
    return text ? reinterpret_cast<const char*>(text) : nullValue;
}
const char* CppSQLite3Query::getStringField(const char* field, const char* nullValue) const {
    return getStringField(fieldIndex(field), nullValue);
}

const unsigned char* CppSQLite3Query::getBlobField(int field, int& length) const {
    checkField(field);
    const void* blob = sqlite3_column_blob(mVM.get(), field);
    length = sqlite3_column_bytes(mVM.get(), field);
    if (!blob) length = 0;
    return static_cast<const unsigned char*>(blob);
}
const unsigned char* CppSQLite3Query::getBlobField(const char* field, int& length) const {
    return getBlobField(fieldIndex(field), length);
}

bool CppSQLite3Query::fieldIsNull(int field) const { return fieldDataType(field) == SQLITE_NULL; }
bool CppSQLite3Query::fieldIsNull(const char* field) const { return fieldIsNull(fieldIndex(field)); }

bool CppSQLite3Query::eof() const {
    checkVM();
    return mbEof;
}

void CppSQLite3Query::nextRow() {
    checkVM();
    if (mbEof) return;
    int rc = sqlite3_step(mVM.get());
    if (rc == SQLITE_DONE) {
        mbEof = true;
    } else if (rc != SQLITE_ROW) {
        mbEof = true;
        raiseFrom(mpDB, rc);
    }
}

void CppSQLite3Query::finalize() {
    mVM.reset();
    mbEof = true;
    mnCols = 0;
}

// ---- CppSQLite3Table ----

void CppSQLite3Table::checkField(int field) const {
    if (mRows.empty()) raise(CPPSQLITE_ERROR, "Null Results pointer");
    if (field < 0 || field >= mnCols) raise(CPPSQLITE_ERROR, "Invalid field index requested");
}

int CppSQLite3Table::fieldIndex(const char* field) const {
    if (field) {
        for (int i = 0; i < mnCols; ++i)
            if (mNames[static_cast<size_t>(i)] == field) return i;
    }
    raise(CPPSQLITE_ERROR, std::string("Invalid field name requested: ") + (field ? field : "(null)"));
}

const char* CppSQLite3Table::fieldName(int col) const {
    if (col < 0 || col >= mnCols) raise(CPPSQLITE_ERROR, "Invalid field index requested");
    return mNames[static_cast<size_t>(col)].c_str();
}

const char* CppSQLite3Table::fieldValue(int field) const {
    checkField(field);
    const auto& cell = mRows[static_cast<size_t>(mnCurrentRow)][static_cast<size_t>(field)];
    return cell ? cell->c_str() : nullptr;
}

int CppSQLite3Table::getIntField(int field, int nullValue) const {
    const char* v = fieldValue(field);
    if (!v) return nullValue;
    // atoi is undefined past the int range and a stored value may be any 64-bit integer; keep the
    // low 32 bits as a query's integer read does.
    const long long n = std::strtoll(v, nullptr, 10);
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(n)));
}
int CppSQLite3Table::getIntField(const char* field, int nullValue) const {
    return getIntField(fieldIndex(field), nullValue);
}

double CppSQLite3Table::getFloatField(int field, double nullValue) const {
    const char* v = fieldValue(field);
    return v ? std::atof(v) : nullValue;
}
double CppSQLite3Table::getFloatField(const char* field, double nullValue) const {
    return getFloatField(fieldIndex(field), nullValue);
}

const char* CppSQLite3Table::getStringField(int field, const char* nullValue) const {
    const char* v = fieldValue(field);
    return v ? v : nullValue;
}
const char* CppSQLite3Table::getStringField(const char* field, const char* nullValue) const {
    return getStringField(fieldIndex(field), nullValue);
}

bool CppSQLite3Table::fieldIsNull(int field) const { return fieldValue(field) == nullptr; }
bool CppSQLite3Table::fieldIsNull(const char* field) const { return fieldIsNull(fieldIndex(field)); }

void CppSQLite3Table::setRow(int row) {
    if (row < 0 || row >= numRows()) raise(CPPSQLITE_ERROR, "Invalid row index requested");
    mnCurrentRow = row;
}

void CppSQLite3Table::finalize() {
    mRows.clear();
    mNames.clear();
    mnCols = 0;
    mnCurrentRow = 0;
}

// ---- CppSQLite3Statement ----

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : mpDB(db), mVM(own(stmt)) {}

void CppSQLite3Statement::checkVM() const {
    if (!mVM) raise(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

void CppSQLite3Statement::checkBind(int rc) const {
    if (rc != SQLITE_OK) raise(rc, std::string("Error binding parameter: ") + sqlite3_errstr(rc));
}

int CppSQLite3Statement::execDML() {
    checkVM();
    int rc = sqlite3_step(mVM.get());
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        int changes = sqlite3_changes(mpDB);
        sqlite3_reset(mVM.get());
        return changes;
    }
    std::string msg = sqlite3_errmsg(mpDB);
    sqlite3_reset(mVM.get());
    raise(rc, msg);
}

CppSQLite3Query CppSQLite3Statement::execQuery() {
    checkVM();
    // A query runs on its own run of the statement; rewind a previous one first.
    sqlite3_reset(mVM.get());
    int rc = sqlite3_step(mVM.get());
    if (rc == SQLITE_DONE) return CppSQLite3Query(mpDB, mVM, true);
    if (rc == SQLITE_ROW) return CppSQLite3Query(mpDB, mVM, false);
    std::string msg = sqlite3_errmsg(mpDB);
    sqlite3_reset(mVM.get());
    raise(rc, msg);
}

void CppSQLite3Statement::bind(int param, const char* text) {
    checkVM();
    checkBind(text ? sqlite3_bind_text(mVM.get(), param, text, -1, SQLITE_TRANSIENT)
                   : sqlite3_bind_null(mVM.get(), param));
}

void CppSQLite3Statement::bind(int param, int value) {
    checkVM();
    checkBind(sqlite3_bind_int(mVM.get(), param, value));
}

void CppSQLite3Statement::bind(int param, long long value) {
    checkVM();
    checkBind(sqlite3_bind_int64(mVM.get(), param, value));
}

void CppSQLite3Statement::bind(int param, double value) {
    checkVM();
    checkBind(sqlite3_bind_double(mVM.get(), param, value));
}

void CppSQLite3Statement::bind(int param, const unsigned char* blob, int length) {
    checkVM();
    if (length < 0) raise(CPPSQLITE_ERROR, "Negative blob length");
    // SQLite binds NULL for a null pointer; a non-null pointer of length 0 is an empty blob.
    checkBind(sqlite3_bind_blob(mVM.get(), param, blob, length, SQLITE_TRANSIENT));
}

void CppSQLite3Statement::bindNull(int param) {
    checkVM();
    checkBind(sqlite3_bind_null(mVM.get(), param));
}

int CppSQLite3Statement::bindParameterIndex(const char* name) const {
    checkVM();
    int index = sqlite3_bind_parameter_index(mVM.get(), name);
    if (index == 0) raise(CPPSQLITE_ERROR, std::string("Parameter '") + (name ? name : "") + "' is not valid");
    return index;
}

void CppSQLite3Statement::reset() {
    if (mVM) {
        sqlite3_reset(mVM.get());
        sqlite3_clear_bindings(mVM.get());
    }
}

void CppSQLite3Statement::finalize() { mVM.reset(); }

// ---- CppSQLite3DB ----

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB() { close(); }

bool CppSQLite3DB::adoptOpenResult(int rc, sqlite3* db) {
    close();
    if (rc == SQLITE_OK && db) {
        mpDB = db;
        mnOpenError = 0;
        mOpenMessage.clear();
        sqlite3_busy_timeout(mpDB, mnBusyTimeoutMs);
        sqlite3_extended_result_codes(mpDB, 0);
        return true;
    }
    mnOpenError = rc != SQLITE_OK ? rc : SQLITE_NOMEM;
    mOpenMessage = db ? sqlite3_errmsg(db) : sqlite3_errstr(mnOpenError);
    // A connection whose open failed is unusable; release it now rather than hand it on.
    if (db) sqlite3_close_v2(db);
    return false;
}

void CppSQLite3DB::open(const char* file) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open(file ? file : "", &db);
    if (!adoptOpenResult(rc, db)) raise(mnOpenError, mOpenMessage);
}

void CppSQLite3DB::close() {
    if (mpDB) {
        // Waits for queries the caller still holds: they finalize later and then the file closes.
        sqlite3_close_v2(mpDB);
        mpDB = nullptr;
    }
}

void CppSQLite3DB::checkDB() const {
    if (mpDB) return;
    if (mnOpenError != 0) raise(mnOpenError, mOpenMessage);
    raise(CPPSQLITE_ERROR, "Database not open");
}

sqlite3_stmt* CppSQLite3DB::compile(const char* sql) {
    checkDB();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(mpDB, sql ? sql : "", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (stmt) sqlite3_finalize(stmt);
        raiseFrom(mpDB, rc);
    }
    if (!stmt) raise(CPPSQLITE_ERROR, "Empty statement");
    return stmt;
}

bool CppSQLite3DB::tableExists(const char* table) {
    CppSQLite3Statement stmt = compileStatement("select count(*) from sqlite_master where type='table' and name=?;");
    stmt.bind(1, table ? table : "");
    CppSQLite3Query q = stmt.execQuery();
    return !q.eof() && q.getIntField(0, 0) > 0;
}

int CppSQLite3DB::execDML(const char* sql) {
    checkDB();
    char* err = nullptr;
    int rc = sqlite3_exec(mpDB, sql ? sql : "", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(mpDB);
        sqlite3_free(err);
        raise(rc, msg);
    }
    return sqlite3_changes(mpDB);
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql) {
    CppSQLite3Statement stmt(mpDB, compile(sql));
    return stmt.execQuery();
}

int CppSQLite3DB::execScalar(const char* sql, int nullValue) {
    CppSQLite3Query q = execQuery(sql);
    if (q.eof() || q.numFields() < 1) raise(CPPSQLITE_ERROR, "Invalid scalar query");
    return q.getIntField(0, nullValue);
}

CppSQLite3Table CppSQLite3DB::getTable(const char* sql) {
    CppSQLite3Table table;
    CppSQLite3Statement stmt(mpDB, compile(sql));
    CppSQLite3Query q = stmt.execQuery();
    table.mnCols = q.numFields();
    for (int i = 0; i < table.mnCols; ++i) table.mNames.emplace_back(q.fieldName(i));
    while (!q.eof()) {
        std::vector<std::optional<std::string>> row;
        row.reserve(static_cast<size_t>(table.mnCols));
        for (int i = 0; i < table.mnCols; ++i) {
            if (q.fieldIsNull(i)) {
                row.emplace_back(std::nullopt);
            } else {
                row.emplace_back(std::string(q.getStringField(i, "")));
            }
        }
        table.mRows.push_back(std::move(row));
        q.nextRow();
    }
    return table;
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* sql) { return CppSQLite3Statement(mpDB, compile(sql)); }

long long CppSQLite3DB::lastRowId() const {
    checkDB();
    return sqlite3_last_insert_rowid(mpDB);
}

void CppSQLite3DB::interrupt() {
    if (mpDB) sqlite3_interrupt(mpDB);
}

void CppSQLite3DB::setBusyTimeout(int milliseconds) {
    mnBusyTimeoutMs = milliseconds;
    if (mpDB) sqlite3_busy_timeout(mpDB, mnBusyTimeoutMs);
}

const char* CppSQLite3DB::SQLiteVersion() { return SQLITE_VERSION; }

// ---- CppSQLite3DBEx ----

CppSQLite3DBEx::CppSQLite3DBEx(bool readOnly) : mbReadOnly(readOnly) {}

CppSQLite3DBEx::~CppSQLite3DBEx() = default;

bool CppSQLite3DBEx::open(const char* path) {
    sqlite3* db = nullptr;
    int rc = mbReadOnly ? sqlite3_open_v2(path ? path : "", &db, SQLITE_OPEN_READONLY, nullptr)
                        : sqlite3_open(path ? path : "", &db);
    return adoptOpenResult(rc, db);
}
