#pragma once
// MarkFile: the mark file (.mrk) beside a book file: reading its lines, making its
// text and putting that text on disk without ever leaving a half-written file.
//
// The text: one line per mark (decimal byte position), a header line "phrase
// information<code>" with the separation code the table was made with, then one line
// per phrase-table entry. Lines end in CR LF; the reader takes any run of CR and LF
// as one line end (LF alone, a lone CR, CR CR LF, LF CR), so that files from any
// editor read as written and a line made only of line ends is no entry.
//
// Every value is a position in the book file's data: a whole sample frame (even)
// and not beyond the data. The phrase table never goes down.
//
// A reader lives for one file: it appends to the containers it is given as the bytes
// arrive, in pieces of any size. Engine thread only; the static members are pure.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phrase {

class MarkFile {
 public:
  static constexpr std::string_view kHeader = "phrase information";

  // Marks go to marks until a header carrying separation; the lines after it go to
  // phrases. dataLength is the length of the book file's data chunk.
  MarkFile(uint32_t separation, uint32_t dataLength, std::vector<uint32_t>& marks,
           std::vector<uint32_t>& phrases);

  // Takes the next bytes of the file. False once reading has ended: at a data error,
  // or at a header with another separation (the rest of the file is not used).
  bool Feed(const char* data, size_t n);
  // The end of the file: a last line without a line end is read too.
  void Finish();

  // 0, or the data error of the line that ended reading: 1 longer than 10 characters,
  // 2 holds one of "+-*/.", 4 reads as 0 without being "0", 5 reads as 4294967295,
  // 6 not a whole sample frame (odd), 7 beyond the data, 8 a phrase start below the
  // one before it. What was read before that line stays in the containers.
  int DataError() const { return error_; }
  // A header with the separation in force was read.
  bool PhraseSection() const { return inPhrases_; }

  // The file's text, CR LF line ends. Positions are written unsigned.
  static std::string Format(const std::vector<uint32_t>& marks, int32_t code,
                            const std::vector<uint32_t>& phrases);
  // The file-name part of path is longer than 4 characters and ends in ".mrk".
  static bool HasMarkName(std::string_view path);
  // Opens path for reading, creating it empty when missing and never truncating it;
  // only a regular file is taken. A descriptor, or -1.
  static int OpenForReading(const std::string& path);

  // Moves a mark file with bad content out of the way, beside it, as
  // "<path>.damaged-<stamp>" (with "-2", "-3", ... when that name is taken; an existing
  // file is never replaced). The new path, or "" when it could not be moved.
  static std::string SetAside(const std::string& path, std::string_view stamp);

  enum class Replaced { Ok, CannotOpen, CannotWrite };
  // Puts text in path's place: written to a new file beside it, made durable, renamed
  // over path, the folder made durable. On any failure path is left as it was. An
  // existing path that the user may not write is refused (CannotOpen).
  static Replaced Replace(const std::string& path, std::string_view text);

 private:
  // The decimal value at the start of some text: white space skipped, then the digits,
  // accumulated modulo 2^32; whatever follows them is ignored.
  struct Digits {
    enum Phase : uint8_t { kLeading, kIn, kDone } phase = kLeading;
    uint32_t value = 0;
    void Add(char c);
  };
  void Add(char c);
  void EndLine();
  // 0, or the data error 6 to 8 of a value that is not a place in the data.
  int CheckPosition(uint32_t value) const;
  void Append(uint32_t value);

  uint32_t separation_;
  uint32_t dataLength_;
  std::vector<uint32_t>& marks_;
  std::vector<uint32_t>& phrases_;
  bool inPhrases_ = false;
  bool stopped_ = false;
  int error_ = 0;
  // The line being read.
  uint64_t length_ = 0;
  char first_ = 0;
  bool headerSoFar_ = true;  // the first bytes agree with kHeader
  bool operator_ = false;    // one of "+-*/." was seen
  Digits number_;            // from the start of the line
  Digits code_;              // from the end of the header
};

}  // namespace phrase
