#pragma once
// The shared service objects, registered once at start-up under fixed names and destroyed at
// shutdown in reverse order of registration. Lookup is by exact name; a typed lookup checks the
// type the object was registered with, so a module never gets a wrong cast.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace vedra {

namespace names {
inline constexpr const char* kFrameTcpSmsGw = "FrameTcpSmsGw";
inline constexpr const char* kFrameLocalDataSmsGw = "FrameLocalDataSmsGw";
inline constexpr const char* kFrameFtpSmsGw = "FrameFtpSmsGw";
inline constexpr const char* kFormReferenceVedra = "FormReferenceVedra";
inline constexpr const char* kFormImportVedra = "FormImportVedra";
inline constexpr const char* kFormUpdatepdVedra = "FormUpdatepdVedra";
inline constexpr const char* kFormProSetVedra = "FormProSetVedra";
}  // namespace names

class TNamedObjectList {
 public:
  TNamedObjectList() = default;
  TNamedObjectList(const TNamedObjectList&) = delete;
  TNamedObjectList& operator=(const TNamedObjectList&) = delete;
  ~TNamedObjectList() { DestroyAll(); }

  // Takes ownership. `destroy` releases the object (defaults to delete).
  template <typename T>
  void Add(std::string name, T* object, std::function<void(T*)> destroy = {}) {
    if (!destroy) destroy = [](T* p) { delete p; };
    std::lock_guard guard(lock_);
    entries_.push_back(Entry{std::move(name), object, std::type_index(typeid(T)),
                             [object, destroy] { destroy(object); }});
  }
  template <typename T>
  void Add(std::string name, std::unique_ptr<T> object) {
    Add<T>(std::move(name), object.release());
  }

  // The object registered under `name`, or null.
  void* Find(std::string_view name) const;
  // The object registered under `name` if it was registered as a T, else null.
  template <typename T>
  T* Get(std::string_view name) const {
    std::lock_guard guard(lock_);
    for (const auto& e : entries_)
      if (e.name == name)
        return e.type == std::type_index(typeid(T)) ? static_cast<T*>(e.object) : nullptr;
    return nullptr;
  }
  std::vector<std::string> Names() const;
  std::size_t size() const;

  // Destroys every object, newest first, and empties the list.
  void DestroyAll();

 private:
  struct Entry {
    std::string name;
    void* object;
    std::type_index type;
    std::function<void()> destroy;
  };
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
};

}  // namespace vedra
