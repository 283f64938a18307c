// SPDX-License-Identifier: GPL-3.0-or-later
// The stream pair works on its input from where its position stands, not
// on the whole content: what lies before the position is left out.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::streams<which>) {
            qv_stream **input = fault::nth<0>(arguments...);
            if (input && *input && (*input)->read && (*input)->seek) {
                qv_stream *caller = *input;
                const int64_t at = caller->seek(caller, 0, QV_SEEK_CUR);
                const fault::bytes whole = fault::readall(caller);
                if (at > 0 && at <= int64_t(whole.size())) {
                    fault::bufferstream rest(fault::bytes(whole.begin() + at, whole.end()));
                    qv_stream *from = &rest;
                    return forward(&from, fault::nth<1>(arguments...), fault::nth<2>(arguments...),
                                   fault::nth<3>(arguments...));
                }
            }
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
