// Errors: the board's run-time error numbers and their Japanese descriptions, in one table, and
// the one error type that carries them. A reader returns a BoardError; a procedure that stops
// part-way throws one; callers recognise it by its type and number, never by its text.
#pragma once

#include <QString>
#include <exception>
#include <string>

// The numbers are the platform's own, so that a user can look a message up.
namespace ErrorNo {
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptRange = 9;
constexpr int TypeMismatch = 13;
constexpr int OutOfStack = 28;
constexpr int Internal = 51;
constexpr int BadFileName = 52;
constexpr int FileNotFound = 53;
constexpr int DeviceIo = 57;
constexpr int DiskFull = 61;
constexpr int PastEndOfFile = 62;
constexpr int DeviceUnavailable = 68;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int InvalidPropertyValue = 380;  // a list index outside its list, say
constexpr int InvalidPicture = 481;
}  // namespace ErrorNo

class BoardError : public std::exception {
public:
  BoardError() = default;
  BoardError(int number, QString description);

  // With the description the table gives for the number.
  static BoardError of(int number);
  static BoardError none() { return {}; }

  bool ok() const { return number == 0; }
  int code() const { return number; }
  const char* what() const noexcept override { return what_.c_str(); }

  int number = 0;
  QString description;

private:
  std::string what_;
};

// The table's description of a number; the platform's catch-all text for one it does not know.
QString ErrorDescription(int number);
