#pragma once
// A thin class layer over the SQLite C interface: database, query, statement, result table,
// binary buffer and the one exception type every failure is raised as (SQLite's code and
// message). CppSQLite3DBEx adds a read-only open that reports failure by its result.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Error codes of the wrapper itself (SQLite's own codes are small positive numbers).
inline constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception : public std::exception {
public:
    CppSQLite3Exception(int errorCode, std::string message);
    int errorCode() const { return mnErrCode; }
    const char* errorMessage() const { return mMessage.c_str(); }
    const char* what() const noexcept override { return mMessage.c_str(); }
    // A short name of a SQLite or wrapper code ("SQLITE_CONSTRAINT").
    static const char* errorCodeAsString(int code);

private:
    int mnErrCode;
    std::string mMessage;
};

// An owned block of bytes, for callers that build record data before binding it.
class CppSQLite3Binary {
public:
    void setBinary(const unsigned char* data, int length);
    const unsigned char* getBinary() const { return mBuf.empty() ? nullptr : mBuf.data(); }
    int getBinaryLength() const { return static_cast<int>(mBuf.size()); }
    // Makes room for `length` bytes (zeroed) and answers where to write them.
    unsigned char* allocBuffer(int length);
    void clear() { mBuf.clear(); }

private:
    std::vector<unsigned char> mBuf;
};

namespace Vimbo::Tessary::Utility::Detail {
// Shared by a statement and the queries it yields, so that a query stays valid whichever of the
// two goes first. Finalizes the statement when the last owner lets go.
using StatementRef = std::shared_ptr<sqlite3_stmt>;
}  // namespace Vimbo::Tessary::Utility::Detail

class CppSQLite3Query {
public:
    CppSQLite3Query() = default;
    CppSQLite3Query(sqlite3* db, Vimbo::Tessary::Utility::Detail::StatementRef stmt, bool eof);
    CppSQLite3Query(CppSQLite3Query&&) noexcept = default;
    CppSQLite3Query& operator=(CppSQLite3Query&&) noexcept = default;

    int numFields() const;
    int fieldIndex(const char* field) const;  // raises for an unknown name
    const char* fieldName(int col) const;
    const char* fieldDeclType(int col) const;
    int fieldDataType(int col) const;  // SQLITE_INTEGER ... SQLITE_NULL

    int getIntField(int field, int nullValue = 0) const;
    int getIntField(const char* field, int nullValue = 0) const;
    long long getInt64Field(int field, long long nullValue = 0) const;
    long long getInt64Field(const char* field, long long nullValue = 0) const;
    double getFloatField(int field, double nullValue = 0.0) const;
    double getFloatField(const char* field, double nullValue = 0.0) const;
    // The text stays valid until the next row is fetched or the query goes.
    const char* getStringField(int field, const char* nullValue = "") const;
    const char* getStringField(const char* field, const char* nullValue = "") const;
    // Length 0 and null for a NULL or empty value.
    const unsigned char* getBlobField(int field, int& length) const;
    const unsigned char* getBlobField(const char* field, int& length) const;
    bool fieldIsNull(int field) const;
    bool fieldIsNull(const char* field) const;

    bool eof() const;
    void nextRow();
    void finalize();

private:
    void checkVM() const;
    void checkField(int field) const;

    sqlite3* mpDB = nullptr;
    Vimbo::Tessary::Utility::Detail::StatementRef mVM;
    bool mbEof = true;
    int mnCols = 0;
};

class CppSQLite3Table {
public:
    int numFields() const { return mnCols; }
    int numRows() const { return static_cast<int>(mRows.size()); }
    const char* fieldName(int col) const;
    const char* fieldValue(int field) const;  // null for NULL
    int getIntField(int field, int nullValue = 0) const;
    int getIntField(const char* field, int nullValue = 0) const;
    double getFloatField(int field, double nullValue = 0.0) const;
    double getFloatField(const char* field, double nullValue = 0.0) const;
    const char* getStringField(int field, const char* nullValue = "") const;
    const char* getStringField(const char* field, const char* nullValue = "") const;
    bool fieldIsNull(int field) const;
    bool fieldIsNull(const char* field) const;
    void setRow(int row);  // raises when out of range
    void finalize();

private:
    friend class CppSQLite3DB;
    int fieldIndex(const char* field) const;
    void checkField(int field) const;

    int mnCols = 0;
    int mnCurrentRow = 0;
    std::vector<std::string> mNames;
    std::vector<std::vector<std::optional<std::string>>> mRows;
};

class CppSQLite3Statement {
public:
    CppSQLite3Statement() = default;
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
    CppSQLite3Statement(CppSQLite3Statement&&) noexcept = default;
    CppSQLite3Statement& operator=(CppSQLite3Statement&&) noexcept = default;

    int execDML();  // number of rows changed
    CppSQLite3Query execQuery();

    // Parameters are numbered from 1. A blob with a null pointer binds SQL NULL.
    void bind(int param, const char* text);
    void bind(int param, int value);
    void bind(int param, long long value);
    void bind(int param, double value);
    void bind(int param, const unsigned char* blob, int length);
    void bindNull(int param);
    int bindParameterIndex(const char* name) const;
    void reset();
    void finalize();

private:
    void checkVM() const;
    void checkBind(int rc) const;

    sqlite3* mpDB = nullptr;
    Vimbo::Tessary::Utility::Detail::StatementRef mVM;
};

class CppSQLite3DB {
public:
    static constexpr int kDefaultBusyTimeoutMs = 60000;

    CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    // Opens (creating when missing) read-write; raises when SQLite cannot open the file.
    void open(const char* file);
    void close();

    bool tableExists(const char* table);
    int execDML(const char* sql);  // rows changed by the last statement
    CppSQLite3Query execQuery(const char* sql);
    int execScalar(const char* sql, int nullValue = 0);
    CppSQLite3Table getTable(const char* sql);
    CppSQLite3Statement compileStatement(const char* sql);
    long long lastRowId() const;
    void interrupt();
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return mnBusyTimeoutMs; }
    bool isOpen() const { return mpDB != nullptr; }
    static const char* SQLiteVersion();

protected:
    // Raises the error of the failed open (or "database not open").
    void checkDB() const;
    sqlite3* handle() const { return mpDB; }
    // Takes the result of an open call; on failure keeps SQLite's code and message for the
    // first statement to raise, and releases the half-made connection.
    bool adoptOpenResult(int rc, sqlite3* db);
    sqlite3_stmt* compile(const char* sql);

private:
    sqlite3* mpDB = nullptr;
    int mnBusyTimeoutMs = kDefaultBusyTimeoutMs;
    int mnOpenError = 0;
    std::string mOpenMessage;
};

// The program's database class: chooses read-only or read-write at construction, and answers
// a failed open by its result instead of raising. A read-only open never creates a file.
class CppSQLite3DBEx : public CppSQLite3DB {
public:
    explicit CppSQLite3DBEx(bool readOnly);
    ~CppSQLite3DBEx() override;
    virtual bool open(const char* path);
    bool readOnly() const { return mbReadOnly; }

private:
    bool mbReadOnly;
};
