#pragma once

// CZNIWFExportOptionsDlg: the modal "IWF Export Options" dialog. Two one-column check lists name
// the chunk kinds (standard and custom); selecting a row shows its help text below. The options
// block given to the constructor is not owned; it is written on OK and on "Save as Default
// Options" (which also stores it as the user's default and leaves the dialog open). The
// "CHUNK_VERTEXCOMPONENTS" row is always written: it is dimmed and can never be ticked.
#include <QDialog>

struct IWFEXPORTOPTIONS;
class QTreeWidget;
class QPlainTextEdit;
class QPushButton;

class CZNIWFExportOptionsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CZNIWFExportOptionsDlg(IWFEXPORTOPTIONS *options, QWidget *parent = nullptr);

    QTreeWidget *GetStandardList() const { return m_Standard; }
    QTreeWidget *GetCustomList() const { return m_Custom; }
    QPlainTextEdit *GetInfo() const { return m_Info; }
    QPushButton *GetSaveDefaultsButton() const { return m_SaveDefaults; }

    void accept() override;

private:
    void OnSaveDefaults();
    void ReadChecks();
    void ShowHelp(const QTreeWidget *list, int row);

    IWFEXPORTOPTIONS *m_Options;
    QTreeWidget *m_Standard;
    QTreeWidget *m_Custom;
    QPlainTextEdit *m_Info;
    QPushButton *m_SaveDefaults;
};
