#pragma once
// A place sample data can be read from or written to, and the one kind the
// sample library has: a file named by a path. Failing to open is an empty
// pointer, never an exception.

#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace SL {

class IDataSource {
public:
    virtual ~IDataSource() = default;
    virtual std::string GetName() const = 0;
    virtual std::shared_ptr<std::istream> CreateInputStream() = 0;
    virtual std::shared_ptr<std::ostream> CreateOutputStream() = 0;
};

class CFileDataSource : public IDataSource {
public:
    CFileDataSource() = default;
    // With update set, the output stream opens an existing file for reading
    // and writing in place instead of creating or truncating it.
    CFileDataSource(const std::string& path, bool update);
    CFileDataSource(const CFileDataSource& other) = default;
    CFileDataSource& operator=(const CFileDataSource& other);
    ~CFileDataSource() override = default;

    void Swap(CFileDataSource& other) noexcept;
    bool operator==(const CFileDataSource& other) const;

    std::string GetName() const override { return mPath; }
    std::shared_ptr<std::istream> CreateInputStream() override;
    std::shared_ptr<std::ostream> CreateOutputStream() override;

private:
    std::string mPath;
    bool mUpdate = false;
};

} // namespace SL
