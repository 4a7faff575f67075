/*
 * Loads the PDF module from beside the running program and wraps its C entry point in a callable
 * that returns the PDF as a string. A step that fails on the way returns a layout without a render
 * function, with the reason. During a render the module passes its bytes to a callback, which
 * copies them into a sink on the stack.
 */
#include "tools/nvd/pdf/PdfModule.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tools/nvd/pdf/PdfAbi.h"

namespace nv::nvd {
namespace {

struct TSink {
  std::string bytes;
  bool failed = false;
};

void Take(void* context, const char* bytes, size_t size) noexcept {
  auto* sink = static_cast<TSink*>(context);
  try {
    // The bytes are gone once the entry point returns, hence the copy.
    sink->bytes.assign(bytes, size);
  } catch (...) {
    // An exception must not cross the C boundary, so the caller tests this flag afterwards.
    sink->failed = true;
  }
}

std::string DlError() {
  const char* error = dlerror();
  return error ? error : "unknown error";
}

}  // namespace

TPdfLayout LoadPdfModule(const std::string& relative) {
  const std::unique_ptr<char, decltype(&free)> self(realpath("/proc/self/exe", nullptr), &free);
  if (!self) return {{}, "the program's own path is unknown"};
  const std::string path =
      (std::filesystem::path(self.get()).parent_path() / relative).lexically_normal().string();
  // Qt is never unloaded: the module stays until the process ends.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return {{}, DlError()};
  auto* render = reinterpret_cast<nvd_pdf_render_v1_fn>(dlsym(module, NVD_PDF_RENDER_V1));
  if (!render) return {{}, DlError()};
  return {[render](const std::string& html, const std::string& title) {
            TSink sink;
            if (render(html.data(), html.size(), title.data(), title.size(), Take, &sink) != 0 ||
                sink.failed) {
              return std::optional<std::string>();
            }
            return std::optional<std::string>(std::move(sink.bytes));
          },
          ""};
}

}  // namespace nv::nvd
