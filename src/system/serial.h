#pragma once
// Serial-port transfer on POSIX termios: the port operations of the tools
// library and the three sequences the system offers over them.
#include <termios.h>

#include <string>
#include <string_view>

namespace pyx {

// The device of port number n (1 for the first): /dev/ttyS<n-1> unless set here.
void setComDevice(int port, std::string device);
std::string comDevice(int port);

// ---- Port operations --------------------------------------------------------
// Opens the port for reading and writing (modem lines ignored); an open port is
// opened anew. The receive buffer is the driver's, so bufferSize only has to be
// non-negative.
bool COM_OPEN(int port, long bufferSize);
// Raw transfer at the speed with parity "N", "E", "O", "M" or "S" (any case),
// 5 to 8 data bits and 1 or 2 stop bits; false for a closed port or a setting
// the port does not take.
bool COM_INIT(int port, long speed, std::string_view parity, int dataBits, int stopBits);
// Drops what was received and not yet read; what is being sent stays.
bool COM_FLUSH(int port);
// Sends the text unchanged; returns how many characters could not be sent.
long COM_SEND(int port, std::string_view text);
bool COM_CLOSE(int port);

// The settings COM_INIT gives a line, applied to t; false for a setting it cannot take.
bool comLineSettings(termios& t, long speed, std::string_view parity, int dataBits, int stopBits);

// ---- Sequences callable by name ------------------------------------------
// COM_OPEN, and only when it succeeded COM_INIT(port, speed, parity, 8, 1);
// the result of COM_OPEN.
bool TRINIT(int port, long openArg, long speed, std::string_view parity);
// COM_FLUSH, then COM_SEND; reports nothing.
void TRSEND(int port, std::string_view text);
// COM_FLUSH, then COM_CLOSE; the result of COM_CLOSE.
bool TRRESET(int port);

}  // namespace pyx
