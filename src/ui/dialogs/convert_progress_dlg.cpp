/*
 * Implements the progress dialog that a CZNBatchJob reports to. Each IZNBatchHost call may come
 * from the worker thread, so it goes through OnDialogThread. That helper runs the call directly on
 * the dialog's thread or queues it there, and queued calls run in the order they were posted. The
 * first showEvent starts the worker once a job is set. The run ends when the job enables close and
 * the user presses OK, the only way out.
 */
#include "ui/dialogs/convert_progress_dlg.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>
#include <QVBoxLayout>

#include "fileio/batch_job.h"

CZNConvertProgressDlg::CZNConvertProgressDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Conversion Progress"));
    m_Label = new QLabel(QStringLiteral("0 File(s) of 0 successfully converted."), this);
    m_Progress = new QProgressBar(this);
    // A range of 0..0 shows a busy bar until SetProgressRange gives the real total.
    m_Progress->setRange(0, 0);
    m_Progress->setValue(0);
    m_Log = new QPlainTextEdit(this);
    m_Log->setReadOnly(true);
    m_Log->setUndoRedoEnabled(false);
    m_Log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_OK = new QPushButton(QStringLiteral("OK"), this);
    m_Abort = new QPushButton(QStringLiteral("Abort"), this);
    m_OK->setAutoDefault(false);
    m_Abort->setAutoDefault(false);
    // OK stays disabled until the job calls EnableClose(TRUE).
    m_OK->setEnabled(false);

    auto *status = new QGroupBox(QStringLiteral("Conversion Status"), this);
    auto *statusLayout = new QVBoxLayout(status);
    statusLayout->addWidget(m_Log);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_OK);
    buttons->addWidget(m_Abort);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_Label);
    layout->addWidget(m_Progress);
    layout->addWidget(status, 1);
    layout->addLayout(buttons);
    resize(520, 400);

    // Calls QDialog::accept directly, because reject is overridden to do nothing.
    connect(m_OK, &QPushButton::clicked, this, [this] { QDialog::accept(); });
    connect(m_Abort, &QPushButton::clicked, this, &CZNConvertProgressDlg::OnAbort);
}

template <typename Call> void CZNConvertProgressDlg::OnDialogThread(Call call)
{
    // The call is captured by value, so a queued lambda outlives this call frame and runs later in
    // the event loop.
    if (QThread::currentThread() == thread())
        call();
    else
        QMetaObject::invokeMethod(this, call, Qt::QueuedConnection);
}

void CZNConvertProgressDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_Started keeps a later show of the dialog from starting the worker a second time.
    if (m_Job && !m_Started) {
        m_Started = true;
        m_Job->Start();
    }
}

void CZNConvertProgressDlg::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void CZNConvertProgressDlg::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CZNConvertProgressDlg::OnAbort()
{
    // The worker reads this atomic flag through IsAbortRequested and stops only at its next check.
    // Disabling the button keeps it from being pressed again.
    m_AbortFlag.store(1);
    m_Abort->setEnabled(false);
}

void CZNConvertProgressDlg::Log(const std::string &text)
{
    // The job's line breaks are "\r\n"; the log's are plain.
    const QString line = QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    OnDialogThread([this, line] {
        // Appended at the end of the log, wherever the user has put the caret.
        QTextCursor cursor(m_Log->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(line);
        // Keeps the newest line in view after each append.
        m_Log->verticalScrollBar()->setValue(m_Log->verticalScrollBar()->maximum());
    });
}

void CZNConvertProgressDlg::ShowCount(int converted, int total)
{
    OnDialogThread([this, converted, total] {
        setWindowTitle(QString::fromStdString(CZNBatchJob::Caption(converted, total)));
        m_Label->setText(QString::fromStdString(CZNBatchJob::Label(converted, total)));
    });
}

void CZNConvertProgressDlg::SetProgressRange(int total)
{
    OnDialogThread([this, total] { m_Progress->setRange(0, total); });
}

void CZNConvertProgressDlg::SetProgress(int position)
{
    OnDialogThread([this, position] { m_Progress->setValue(position); });
}

void CZNConvertProgressDlg::EnableClose(BOOL enable)
{
    OnDialogThread([this, enable] {
        m_OK->setEnabled(enable != FALSE);
        // Once an abort has been requested, Abort stays disabled even while the run goes on.
        m_Abort->setEnabled(enable == FALSE && !IsAbortRequested());
    });
}
