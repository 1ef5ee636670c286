#pragma once

// CZNSaveSceneDialog: the file dialog of the commands that write a scene file (Save As, Export
// Selected As File and As Prefab). Each entry of its type box writes one file type with its own
// extension. The dialog decides the final name itself: spaces before and after the name are
// dropped, a name that does not already end in the chosen type's extension (letter case ignored)
// gets it, and the question before replacing an existing file is asked about that final name. A
// name that is only spaces and dots, with at most a scene file's extension after them (".iwf",
// "  .x ", "..iwf"), is refused as an empty one is: the dialog stays open. A name of its own
// after a dot (".room") is a name. A folder typed or picked is entered.
#include <QFileDialog>
#include <QList>
#include <QString>

class CZNSaveSceneDialog : public QFileDialog
{
    Q_OBJECT

public:
    // A type box entry: the filter text shown and the extension (without the dot) of the files
    // that entry writes.
    struct FileType {
        QString filter;
        QString extension;
    };

    CZNSaveSceneDialog(QWidget *parent, const QString &title, const QList<FileType> &types);

    // The name with the extension: kept when it ends in "." + extension (any case), else given
    // it (a trailing dot is not doubled).
    static QString WithExtension(const QString &name, const QString &extension);

    // The type box entry chosen, as an index into the types given.
    int GetTypeIndex() const;
    // The final name accepted; empty before.
    const QString &GetPathName() const { return m_PathName; }

protected:
    void accept() override;

private:
    // The path with its file name trimmed of spaces; empty when that name is only spaces and dots
    // once a scene file's extension is taken off its end.
    QString TrimmedName(const QString &path) const;

    QList<FileType> m_Types;
    QString m_PathName;
};
