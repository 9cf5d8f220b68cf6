#pragma once
// Helpers of the shell tests: a temporary workspace made current, an answerer for the message
// boxes that computations end with, and ways to find the windows a button has opened.

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

class CalculatingWindow;

// A fresh folder holding workspace/{extensions,cliques,isomorphisms}, current while it lives.
class temporary_workspace {
public:
    temporary_workspace();
    ~temporary_workspace();
    temporary_workspace(const temporary_workspace&) = delete;
    temporary_workspace& operator=(const temporary_workspace&) = delete;

    QString path() const { return folder.path(); }

private:
    QString previous;
    QTemporaryDir folder;
};

// Writes or reads a file byte for byte; paths relative to the current folder.
void write_file(const QString& path, const QByteArray& content);
QByteArray read_file(const QString& path);
bool file_exists(const QString& path);

// Copies the example workspace shipped with the program into the current folder.
void copy_shipped_workspace();

// What a message box showed when it was answered.
struct seen_box {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    Qt::TextFormat format;
    bool parent_visible;  // whether the computation window was shown beside the box
    QString log;            // the computation window's log at that moment
    QRect geometry;         // the box's
    QRect parent_geometry;  // the computation window's
};

// Answers every message box that becomes the active modal widget with its default button,
// recording what it showed.
class box_answerer : public QObject {
public:
    box_answerer();
    QList<seen_box> boxes;

private:
    void answer();
    QTimer timer;
};

// The plain text of a computation window's log.
QString log_text(CalculatingWindow* window);

// Top-level widgets of type T, in creation order.
template <typename T>
QList<T*> top_level_windows() {
    QList<T*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(widget)) found.append(window);
    return found;
}

// Widgets that appeared at the top level since the snapshot was taken.
QList<QWidget*> new_top_level_widgets(const QList<QWidget*>& before);

// Deletes every top-level widget; used between tests once no computation runs any more.
void delete_top_level_widgets();

// A graph whose maximal cliques run into the thousands of millions (one vertex from each of
// parts triangles), so a computation on it ends only when stopped.
QByteArray endless_cliques_graph(int parts);

// A star complement of the given order without edges, with the eigenvalue 1: its 2^order
// candidate vectors keep the extensions computation busy until it is stopped.
QByteArray endless_extensions_input(int order);
