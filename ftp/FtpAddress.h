#pragma once
// The server part of an FTP address as the path box holds it ("host",
// "host:2121", "[::1]:2121"), split into the server name and the port, and
// joined again for the address a pane shows. Plain text work: no look-ups.
#include <QString>

// The server name and the port written after it; port 0 when none is
// written. A port that is not a number from 1 to 65535 is not split off:
// the text stays the server name, which the connection then fails to find.
void SplitFtpHostPort(const QString& text, QString& host, int& port);
// The reverse, for the address the pane shows: the port only when it is
// not 21, an IPv6 address in brackets then.
QString JoinFtpHostPort(const QString& host, int port);
