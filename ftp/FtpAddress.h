#pragma once
// The server part of an FTP address as the path box holds it ("host",
// "host:2121", "[::1]:2121"), split into the server name and the port, and
// joined again for the address a pane shows. Plain text work: no look-ups.
#include <QString>

// The server name and the port written after it; port 0 when none is
// written. Text after the colon that is not a port is not split off: the
// text stays the server name, which the connection then fails to find.
// False when that text is all digits but no port (0, 70000): a port was
// meant that no connection can use (badPort, when given, gets the digits).
bool SplitFtpHostPort(const QString& text, QString& host, int& port, QString* badPort = nullptr);
// The reverse, for the address the pane shows: the port only when it is
// not 21, an IPv6 address in brackets then.
QString JoinFtpHostPort(const QString& host, int port);
