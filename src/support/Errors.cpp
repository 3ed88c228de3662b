// Errors: the table of numbers and descriptions.
#include "support/Errors.h"

#include <utility>

namespace {
struct Entry {
  int number;
  const char* text;
};
constexpr Entry kTable[] = {
    {ErrorNo::Overflow, "オーバーフローしました。"},
    {ErrorNo::OutOfMemory, "メモリが不足しています。"},
    {ErrorNo::SubscriptRange, "インデックスが有効範囲にありません。"},
    {ErrorNo::TypeMismatch, "型が一致しません。"},
    {ErrorNo::OutOfStack, "スタック領域が不足しています。"},
    {ErrorNo::Internal, "内部エラーです。"},
    {ErrorNo::BadFileName, "ファイル名または番号が不正です。"},
    {ErrorNo::FileNotFound, "ファイルが見つかりません。"},
    {ErrorNo::DeviceIo, "デバイス I/O エラーです。"},
    {ErrorNo::DiskFull, "ディスクの空き容量が不足しています。"},
    {ErrorNo::PastEndOfFile, "ファイルにこれ以上データがありません。"},
    {ErrorNo::DeviceUnavailable, "デバイスが準備されていません。"},
    {ErrorNo::PermissionDenied, "書き込みできません。"},
    {ErrorNo::PathFileAccess, "パス名が無効です。"},
    {ErrorNo::PathNotFound, "パスが見つかりません。"},
    {ErrorNo::InvalidPropertyValue, "プロパティの値が不正です。"},
    {ErrorNo::InvalidPicture, "ピクチャが不正です。"},
};
}  // namespace

QString ErrorDescription(int number) {
  for (const Entry& e : kTable)
    if (e.number == number) return QString::fromUtf8(e.text);
  return QStringLiteral("アプリケーション定義またはオブジェクト定義のエラーです。");
}

BoardError::BoardError(int n, QString text)
    : number(n), description(std::move(text)), what_(description.toStdString()) {}

BoardError BoardError::of(int number) { return BoardError(number, ErrorDescription(number)); }
