/*
 * Turns result codes into German messages, writes log lines as HTML with a time stamp, and prints
 * plain messages to standard error. LogError looks up the text through CodeText and passes it to
 * Write, which drops it unless the log is active and has a file. A written line of kind 0 goes on
 * to FatalError, which tells the user and asks the window to close. ReportError stands apart from
 * the log and works without it.
 */
#include "engine/u_error.h"

#include <ctime>

#include "platform/win32/win32.h"

TProtokoll::TProtokoll() = default;

TProtokoll::~TProtokoll() {
  if (LogFile) std::fclose(LogFile);
}

void TProtokoll::SetWindow(HWND window) { Window = window; }

void TProtokoll::Deactivate() { Active = false; }

void TProtokoll::CodeText(std::int32_t code, std::string& text) {
  // The codes are negative as signed values; the cast lets them match the unsigned labels.
  switch (static_cast<std::uint32_t>(code)) {
    case 0x8007000Eu: text = "Nicht genug Speicher."; break;
    // The literal is split because a hex escape takes in the hex digits that follow it: the "fe"
    // of the next letters would be read as part of the number.
    case 0x82000001u: text = "Kann Direct3D nicht starten. Auf korrekt installierte DirectX Version pr\xFC" "fen."; break;
    case 0x82000003u: text = "Keine kompatiblen Devices gefunden."; break;
    case 0x82000004u: text = "Das Programm kann nicht im Fenster unter den aktuellen Desktopeinstellungen laufen."; break;
    case 0x82000005u: text = "Es konnte kein 3D Beschleuniger gefunden werden."; break;
    case 0x82000006u: text = "Das Programm erfordert spezielle Features, die die Grafikkarte nicht unterst\xFCtzt."; break;
    case 0x82000007u: text = "Die Grafikkarte kann nicht im Fenstermodus rendern."; break;
    case 0x82000008u: text = "Die Grafikkarte kann mit den aktuellen Desktopeinstellungen nicht im Fenster rendern."; break;
    case 0x82000009u:
      text = "Das Programm erfordert spezielle Features, die unter den aktuellen Desktopeinstellungen nicht zur "
             "Verf\xFCgung stehen.";
      break;
    case 0x8200000Au: text = "NONZEROREFCOUNT"; break;
    case 0x8200000Bu: text = "Bestimmte Dateien konnten nicht gefunden werden. Neuinstallation der Anwendung empfohlen."; break;
    case 0x8200000Cu: text = "Das Direct3D Device konnte nicht vergr\xF6\xDF" "ert/verkleinert werden."; break;
    case 0x8200000Du: text = "Es wird der Referenztreiber benutzt, der allerdings nichts rendern kann."; break;
    default: text = "Allgemeiner Programmfehler"; break;
  }
}

void TProtokoll::Write(const std::string& text, std::uint8_t kind) {
  if (!Active || !LogFile) return;
  std::string line;
  if (!text.empty()) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%X", &tm);
    line = std::string(stamp) + " ";
  }
  switch (kind) {
    case 0: line += "<font color=\"red\">ERROR (HALT): " + text + "</font>"; break;
    case 2: line += "<font color=\"blue\"><b>(!) " + text + "</b></font>"; break;
    default: line += text; break;
  }
  line += "\r\n";
  std::fputs(line.c_str(), LogFile);
  // Flushed per line, so the text has left the program's buffer before FatalError opens its
  // message box.
  std::fflush(LogFile);
  if (kind == 0) FatalError();
}

HRESULT TProtokoll::LogError(HRESULT code, std::uint8_t kind) {
  std::string text;
  CodeText(code, text);
  Write(text, kind);
  return code;
}

void TProtokoll::FatalError() {
  MessageBoxA(nullptr,
              "Es ist ein schwerwiegender Fehler aufgetreten, weshalb die Anwendung nun beendet werden muss."
              "\r\n\r\nDie Protokolldatei sollte weitere Informationen liefern.",
              "Fataler Fehler", MB_ICONERROR);
  // With no window to close, the log only switches itself off, and later calls of Write return at
  // once.
  if (Window) PostMessageA(Window, WM_CLOSE, 0, 0);
  else Deactivate();
}

void ReportError(const std::string& Text) {
  std::string line = "skelvane: ";
  for (unsigned char c : Text) {
    if (c < 0x80) {
      line += static_cast<char>(c);
    } else {
      // Bytes from 0x80 up become two or three UTF-8 bytes: 0xFC (U+00FC) gives C3 BC, and 0x80
      // (U+20AC) gives E2 82 AC.
      const std::uint32_t u = win32::Cp1252ToUnicode(c);
      if (u < 0x800) {
        line += static_cast<char>(0xC0 | (u >> 6));
      } else {
        line += static_cast<char>(0xE0 | (u >> 12));
        line += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      }
      line += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
}
