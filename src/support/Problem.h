// Problem: what a reader found wrong with a file a user brought, and where: the file, the line,
// the field. Every reader hands back these records; the windows and the tools show them, so a
// message reads the same whichever file it is about.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct Problem {
  enum class Severity { Note, Warning, Error };

  Severity severity = Severity::Error;
  QString what;   // the sentence a user reads, in Japanese
  QString file;   // the path as the user named it; empty when not about a file
  int line = 0;   // 1-based; 0 for the file as a whole
  QString field;  // the column's or the key's name, or its number; empty for a whole line
  int code = 0;   // the board's error number (support/Errors.h) where the board has one

  static Problem error(QString what, QString file = {}, int line = 0, QString field = {}) {
    return {Severity::Error, std::move(what), std::move(file), line, std::move(field), 0};
  }
  static Problem warning(QString what, QString file = {}, int line = 0, QString field = {}) {
    return {Severity::Warning, std::move(what), std::move(file), line, std::move(field), 0};
  }

  bool isError() const { return severity == Severity::Error; }
  // "FILE の 12 行目（列 名前）: WHAT", with the parts there are.
  QString where() const;
  QString text() const;
};

// A reader's findings, in the order found.
class Problems {
public:
  void add(Problem p) { list_.push_back(std::move(p)); }
  void add(const Problems& more) { list_.insert(list_.end(), more.list_.begin(), more.list_.end()); }
  // Names the file for the problems that name none: a parser of bytes does not know it.
  void setFile(const QString& file) {
    for (Problem& p : list_)
      if (p.file.isEmpty()) p.file = file;
  }
  bool empty() const { return list_.empty(); }
  bool hasError() const;
  size_t size() const { return list_.size(); }
  const std::vector<Problem>& all() const { return list_; }
  const Problem* firstError() const;
  // One line a problem, errors first, at most `limit` lines and a count of the rest.
  QString text(int limit = 20) const;

private:
  std::vector<Problem> list_;
};
