#pragma once
// A read-only, unwrapped view of one workspace text file, loaded once when the window is made.

#include <memory>

#include <QString>
#include <QWidget>

class Ui_FileView;

class FileView : public QWidget {
public:
    // name is relative to the folder "workspace", e.g. extensions/goodvert.txt. Shows itself when
    // the file opens; otherwise the window stays hidden and nothing is reported.
    explicit FileView(const QString& name, QWidget* parent = nullptr);
    ~FileView() override;

private:
    std::unique_ptr<Ui_FileView> ui;
};
