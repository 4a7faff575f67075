/*
 * Moves the view settings between the registry store and TViewSettings, one named value at a time.
 * Loading puts a default in place of a value it cannot read, while saving stops with an exception
 * at the first value that cannot be written. Values that belong together, such as a font's name
 * and size, are read as a unit and fall back together. The value names are spelled out in both
 * functions, so a name changed in one must be changed in the other, or the saved value is no
 * longer found on load.
 */
#include "settings/gui/SettingsIo.h"

#include <QFile>
#include <optional>

#include "platform/text/AnsiText.h"
#include "settings/store/TRegistryStore.h"

namespace nv {
namespace {

using namespace settings_keys;

constexpr int kDefaultBackups = 5;
constexpr int kMaxBackups = 100;

// Writes values one after another; the first that fails stops with its name.
class TValueWriter {
 public:
  // Keeps a reference and a bare pointer, so the store and the key text must outlive the writer.
  TValueWriter(TRegistryStore& store, const char* key) : fStore(store), fKey(key) {}
  void Integer(const char* name, int32_t value) {
    if (!fStore.WriteInteger(fKey, name, value)) throw TSettingsWriteError(name);
  }
  // Stored as the integer 1 or 0; loading takes any nonzero number as on.
  void Switch(const char* name, bool on) { Integer(name, on ? 1 : 0); }
  void Text(const char* name, const std::string& value) {
    if (!fStore.WriteString(fKey, name, value)) throw TSettingsWriteError(name);
  }

 private:
  TRegistryStore& fStore;
  const char* fKey;
};

}  // namespace

// QFile's own name encoding is used in both directions, so paths do not pass through the text
// conversion that the other strings take.
QString PathFromStore(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}
std::string PathToStore(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString TextFromStore(const std::string& bytes) {
  return QString::fromStdString(text::AnsiToUtf8(bytes));
}
std::string TextToStore(const QString& text) { return text.toStdString(); }

void LoadSettings(TRegistryStore& store, TViewSettings& s) {
  for (const char* key : {kMain, kRecent, kToolbars}) store.CreateKey(key);
  auto integer = [&](const char* key, const char* name) { return store.ReadInteger(key, name); };
  auto text = [&](const char* name) { return store.ReadString(kMain, name); };

  s.fTimeOutInterval = integer(kMain, "Time Out Interval").value_or(10);
  // Held as a full int until the range check at the end, because the field itself is only an
  // unsigned char.
  const int timeOutSetting = integer(kMain, "Time Out Setting").value_or(2);
  s.fDefaultFolder = PathFromStore(text("Default Folder").value_or(std::string()));

  auto fontUnit = [&](const char* nameValue, const char* sizeValue, QString& name, int& size,
                      int defaultSize) {
    const auto storedName = text(nameValue);
    // The size is read only when the name was found. A name without a size gives Arial and the
    // default size, not the stored name.
    const auto storedSize = storedName ? integer(kMain, sizeValue) : std::nullopt;
    name = storedSize ? TextFromStore(*storedName) : QStringLiteral("Arial");
    size = storedSize ? *storedSize : defaultSize;
  };
  fontUnit("Memo Font", "Memo Font Size", s.fMemoFontName, s.fMemoFontSize, kDefaultMemoFontSize);
  fontUnit("Treeview Font", "Treeview Font Size", s.fTreeFontName, s.fTreeFontSize,
           kDefaultTreeFontSize);

  const auto dateFormat = text("Date Format");
  s.fDateFormat = dateFormat ? TextFromStore(*dateFormat) : QStringLiteral("dd-mmm-yy");
  const auto timeFormat = text("Time Format");
  s.fTimeFormat = timeFormat ? TextFromStore(*timeFormat) : QStringLiteral("hh:nn:ss");
  s.fDateTimeOption = integer(kMain, "Date Time Options").value_or(0);

  s.fFormWidth = integer(kMain, "Form Width").value_or(520);
  s.fFormHeight = integer(kMain, "Form Height").value_or(400);
  s.fTreeWidth = integer(kMain, "TreeView Width").value_or(180);
  s.fFormTop = integer(kMain, "Top").value_or(10);
  s.fFormLeft = integer(kMain, "Left").value_or(10);

  const auto useMru = integer(kRecent, "Use MRU List");
  const auto count = useMru ? integer(kRecent, "Number of files") : std::nullopt;
  const auto clear = count ? integer(kRecent, "Clear Recent Documents") : std::nullopt;
  // The last read holds a value only if all three worked, which makes these dereferences valid.
  // With 1 and 8 stored but the third value missing, the list is off, the count is 5 and clearing
  // is off.
  s.fUseMRU = clear ? *useMru != 0 : false;
  s.fMRUCount = clear ? *count : 5;
  s.fClearRecentDocs = clear ? *clear != 0 : false;

  const int backups = integer(kMain, "Backups").value_or(kDefaultBackups);
  // 0 is a valid count and is kept; -1 or 101 gives 5, not the nearest limit.
  s.fBackupCount = backups >= 0 && backups <= kMaxBackups ? backups : kDefaultBackups;
  s.fBackupFolder = PathFromStore(text("Backup Folder").value_or(std::string()));

  // Any other number leaves the field as the caller passed it in. The check has to come before the
  // cast: 256 would wrap to 0 and look like a valid setting.
  if (timeOutSetting >= 0 && timeOutSetting <= 2) {
    s.fTimeOutSetting = static_cast<unsigned char>(timeOutSetting);
  }
}

void SaveSettings(TRegistryStore& store, const TViewSettings& s, const TWindowPlacement& at) {
  TValueWriter main(store, kMain);
  main.Integer("Time Out Setting", s.fTimeOutSetting);
  main.Integer("Time Out Interval", s.fTimeOutInterval);
  main.Integer("Memo Font Size", s.fMemoFontSize);
  main.Integer("Treeview Font Size", s.fTreeFontSize);
  main.Text("Memo Font", TextToStore(s.fMemoFontName));
  main.Text("Treeview Font", TextToStore(s.fTreeFontName));
  main.Text("Date Format", TextToStore(s.fDateFormat));
  main.Text("Time Format", TextToStore(s.fTimeFormat));
  main.Integer("Date Time Options", s.fDateTimeOption);
  // Size and position come from the placement; the form fields of the settings are not written
  // back.
  main.Integer("Form Width", at.width);
  main.Integer("Form Height", at.height);
  main.Text("Default Folder", PathToStore(s.fDefaultFolder));
  main.Integer("TreeView Width", at.treeWidth);
  main.Integer("Left", at.left);
  main.Integer("Top", at.top);
  main.Integer("Backups", s.fBackupCount);
  main.Text("Backup Folder", PathToStore(s.fBackupFolder));

  TValueWriter recent(store, kRecent);
  recent.Switch("Use MRU List", s.fUseMRU);
  recent.Integer("Number of files", s.fMRUCount);
  recent.Switch("Clear Recent Documents", s.fClearRecentDocs);
}

}  // namespace nv
