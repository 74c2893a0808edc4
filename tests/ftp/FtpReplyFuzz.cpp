// libFuzzer target: any bytes as what a server sends on the control
// connection, read reply by reply as the client reads them from its socket,
// the folders each reply's first line would name as an answer to PWD, what
// its words say as a refusal (also after a path that holds any words), the
// reply with a secret masked, and whether it says a listing was cut short
// or its folder could not be read.
#include "ftp/FtpPwdReply.h"
#include "ftp/FtpRefusal.h"
#include "ftp/FtpReplyText.h"
#include "ftp/FtpSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int fds[2];
    if (size > 60000 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0; // a larger input does not fit in the socket's buffer
    if (size > 0 && ::write(fds[1], data, size) != static_cast<ssize_t>(size)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return 0;
    }
    ::close(fds[1]); // the server's end of data
    FtpSocket control = FtpSocket::Adopt(fds[0]);
    std::size_t lines = 0;
    try {
        for (;;) {
            const TIdReplyRFC reply = control.ReadReply(1000);
            if (reply.NumericCode < 0 || reply.NumericCode > 999 || reply.Text.isEmpty())
                std::abort();
            lines += static_cast<std::size_t>(reply.Text.size());
            const QString& first = reply.Text.first();
            // Each way of reading it names a path written in the line, as it
            // stands or with its quotes doubled, and finds itself again.
            const QStringList readings = PwdReadings(first);
            if (readings.size() > std::max<qsizetype>(3, kMaxPwdReadings)) std::abort();
            for (const QString& reading : readings) {
                QString doubled = reading;
                doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                if (reading.isEmpty() || (!first.contains(reading) && !first.contains(doubled))) std::abort();
                if (PwdReadingOf(readings, reading) != reading) std::abort();
            }
            // Words a server says after the path it quotes are read whatever
            // the path holds: "denied" (拒否) in them never reads as a refusal
            // that may vouch for a name's absence, and a path's words never
            // make "No such file or directory" (in English or Japanese) read
            // as one that never does.
            const QString path = first.section(u' ', 0, 0);
            const QString said = reply.Text.join(u'\n');
            const FtpRefusal words = RefusalOf({path + QStringLiteral(": ") + said}, path);
            const bool denied = said.contains(QLatin1String("denied"), Qt::CaseInsensitive)
                                || said.contains(QStringLiteral("拒否"));
            if (denied && (words == FtpRefusal::NoSuchEntry || words == FtpRefusal::Unclear)) std::abort();
            for (const QString& absent : {QStringLiteral(": No such file or directory"),
                                          QStringLiteral(": 指定されたファイルが見つかりません。")}) {
                const FtpRefusal noSuch = RefusalOf({path + absent}, path);
                if (noSuch != FtpRefusal::NoSuchEntry && noSuch != FtpRefusal::Unclear) std::abort();
            }
            // Masked, a reply keeps its lines, and no word that is the secret.
            const QStringList masked = MaskSecrets(reply.Text, {QStringLiteral("Pw1")}, SecretEcho::Command);
            if (masked.size() != reply.Text.size()) std::abort();
            for (const QString& line : masked)
                for (const QString& word : line.split(u' '))
                    if (word.compare(QLatin1String("pw1"), Qt::CaseInsensitive) == 0) std::abort();
            // A path the reply names in quotes or brackets, whatever it
            // holds, never says the listing was cut or its folder unread.
            TIdReplyRFC named = reply;
            QString quoted = first;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            named.Text.append(QStringLiteral("Successfully transferred \"") + quoted + QLatin1Char('"'));
            QString bracketed = first;
            bracketed.remove(QLatin1Char(']'));
            named.Text.append(QStringLiteral("Listed [") + bracketed + QLatin1Char(']'));
            if (ListingCutShort(named) != ListingCutShort(reply)) std::abort();
            if (ListingUnread(named) != ListingUnread(reply)) std::abort();
            if (lines > size) // every line of a reply came from at least one byte
                std::abort();
        }
    } catch (const FtpTransportError&) {
    }
    return 0;
}
