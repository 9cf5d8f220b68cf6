#pragma once
// A read-only, unwrapped view of one workspace text file, loaded once when the window is made.

#include <QString>
#include <QWidget>

#include "ui_fileview.h"

class QCloseEvent;

class FileView : public QWidget, public Ui_FileView {
public:
    // name is relative to the folder "workspace", e.g. extensions/goodvert.txt. Shows itself when
    // the file opens; otherwise the window stays hidden and nothing is reported.
    explicit FileView(const QString& name, QWidget* parent = nullptr);
    ~FileView() override;

protected:
    // A closed viewer is never shown again, so its text goes with the close.
    void closeEvent(QCloseEvent* event) override;
};
