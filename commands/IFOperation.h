#pragma once
// TIFOperation: the shell file-operation object through which the file
// primitives act when the elevated mode is on. The elevated shell object
// does not exist on this platform: nothing here creates one, and
// CreateFileOperationObject (FilePrimitives.h) refuses the elevated mode.
// The interface stays so that the primitives keep one shape, and a test can
// hand them an object of its own.
#include <QString>

class TIFOperation {
public:
    virtual ~TIFOperation() = default;

    // Each item operation carries out one entry and throws on failure.
    virtual void CopyItem(const QString& source, const QString& destination) = 0;
    virtual void MoveItem(const QString& source, const QString& destination) = 0;
    virtual void MoveFolder(const QString& source, const QString& destination) = 0;
    virtual void DeleteItem(const QString& path) = 0;
    virtual void DeleteFolder(const QString& path) = 0;
    // newPath is the full new path, as for a plain rename.
    virtual void RenameItem(const QString& path, const QString& newPath) = 0;
    virtual void NewItem(const QString& path) = 0;
    // templatePath may be empty: the folder gets no attributes of another.
    virtual void NewFolder(const QString& templatePath, const QString& path) = 0;

protected:
    TIFOperation() = default;
};
