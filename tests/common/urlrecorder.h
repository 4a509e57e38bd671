// Records the addresses handed to the desktop instead of opening them, so
// that no test starts a browser or a mail program.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

namespace wztest {

// For its life, QDesktopServices::openUrl of an address in one of the
// schemes reaches this recorder (and nothing else); the handlers are
// removed again at the end. One recorder at a time: a second one for the
// same scheme takes that scheme over, and its end removes it.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // The schemes that a link or a mail button can reach.
    UrlRecorder();
    explicit UrlRecorder(const std::vector<QString>& schemes);
    ~UrlRecorder() override;
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;

    // The addresses in the order opened, as QUrl::toString gives them.
    std::vector<std::string> opened;

public slots:
    void open(const QUrl& url);

private:
    std::vector<QString> m_schemes;
};

} // namespace wztest
