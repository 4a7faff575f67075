// The payload of an item: an ordered list of 8-bit text lines.
//
// A page read from a document file keeps the strings as they were stored until it is changed,
// so that writing it again stores the same bytes. Any change makes it an ordinary page whose
// stored form is its text form.
//
// A page may also be left in its file when the document is opened (Deferred): its strings are
// read from its store the first time anything asks for them, and a page changed as a whole
// (SetText, Clear) is never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nv {

// Where the strings of pages not yet read are read from: the open document file.
class TPageStore {
 public:
  virtual ~TPageStore() = default;
  // The stored strings of page `slot`, in the clear. A page that proves damaged gives what
  // could be read; the store reports the damage.
  virtual std::vector<std::string> Read(uint32_t slot) = 0;
  // The same on any thread, several pages at once; the damage found is kept until
  // ReportKeptDamage, which the owner's thread calls.
  virtual std::vector<std::string> ReadKeepingDamage(uint32_t slot) = 0;
  virtual void ReportKeptDamage() = 0;
  // About the bytes of page `slot`'s strings, without reading them.
  virtual size_t StoredBytes(uint32_t slot) = 0;
};

class TPage {
 public:
  TPage() = default;
  explicit TPage(std::vector<std::string> lines) : fLines(std::move(lines)) {}

  // A page read from a file: `strings` are its stored page strings, in the clear.
  static TPage FromStored(std::vector<std::string> strings);
  // A page whose stored strings are read from `store` when first needed.
  static TPage Deferred(std::shared_ptr<TPageStore> store, uint32_t slot);

  const std::vector<std::string>& Lines() const;
  // Reads the strings now if they are still in the store, as its ReadKeepingDamage does: other
  // pages may be read on other threads meanwhile.
  void ReadKeepingDamage() const;
  // About the bytes of the lines, counted without reading them.
  size_t Bytes() const;
  int Count() const { return static_cast<int>(Lines().size()); }
  void Add(std::string line);
  void Clear();

  // Every line followed by CR LF, in order.
  std::string Text() const;
  // The same appended to `out`.
  void AppendText(std::string& out) const;

  // Replaces the lines with the one string `text` (the pane's whole content).
  void SetText(std::string text);

  // True while the lines are the strings read from the file, unchanged (also before they
  // are read).
  bool AsStored() const { return fStore || fAsStored; }
  // The page strings to store: the strings read when AsStored, else the one text form.
  std::vector<std::string> StoredStrings() const;

  // Until the strings are read: where they are read from. The writer copies such a page from
  // its file without reading it in.
  const std::shared_ptr<TPageStore>& Store() const { return fStore; }
  uint32_t Slot() const { return fSlot; }

 private:
  void Fetch() const;

  mutable std::vector<std::string> fLines;
  mutable bool fAsStored = false;
  mutable std::shared_ptr<TPageStore> fStore;
  uint32_t fSlot = 0;
};

}  // namespace nv
