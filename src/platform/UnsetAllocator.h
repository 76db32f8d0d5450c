#pragma once
// An allocator whose vectors leave new elements default-initialised when they grow by
// resize(n): for buffers of plain values that a reader fills right after sizing them,
// so that the memory is written once instead of zeroed first. resize(n, value) and the
// other constructing calls set the elements as with std::allocator.
#include <memory>
#include <utility>

namespace plo {

template <class T>
struct TUnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TUnsetAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace plo
