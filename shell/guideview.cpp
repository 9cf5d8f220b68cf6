/*
 * Fills the form, loads the guide by a relative path and shows itself at once.
 */
#include "guideview.h"

#include <QTextBrowser>
#include <QUrl>


GuideView::GuideView(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    resize(size().expandedTo(minimumSizeHint()));
    textBrowser->setSource(QUrl(QStringLiteral("users_guide.htm")));
    show();
}

GuideView::~GuideView() = default;
