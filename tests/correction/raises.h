#pragma once
// What a filter component raised: the RBFilterError value, or Success when nothing.

#include "correction/rb_filter_error.h"

namespace correction_test {

template <class F>
correction::RBFilterError RaisedBy(F&& f) {
  try {
    f();
  } catch (correction::RBFilterError e) {
    return e;
  }
  return correction::RBFilterError::Success;
}

}  // namespace correction_test
