// Storing a behaviour option without the query convention of sm_option, for sources whose
// values cover the whole unsigned 16-bit range (setup files), where 65535 is a value and not a
// query. The presentation layer is told of changes as sm_option tells it; answers the previous
// value, or -1 for an index out of range.
#pragma once

int sm_option_store(int index, int value);
