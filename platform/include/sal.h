// sal.h: the source-code annotation language. The annotations document buffers and
// optional arguments for an analyser this compiler does not run; all expand to nothing.
// The older double-underscore forms (__in, __out) are left out: the C++ library uses
// those names itself.
#pragma once

#define _In_
#define _In_opt_
#define _In_z_
#define _In_opt_z_
#define _In_reads_(size)
#define _In_reads_opt_(size)
#define _In_reads_bytes_(size)
#define _In_reads_bytes_opt_(size)
#define _In_reads_z_(size)
#define _Out_
#define _Out_opt_
#define _Out_writes_(size)
#define _Out_writes_opt_(size)
#define _Out_writes_z_(size)
#define _Out_writes_bytes_(size)
#define _Out_writes_bytes_opt_(size)
#define _Out_writes_to_(size, count)
#define _Out_writes_bytes_to_(size, count)
#define _Outptr_
#define _Outptr_opt_
#define _Outptr_result_maybenull_
#define _Outptr_opt_result_maybenull_
#define _COM_Outptr_
#define _COM_Outptr_opt_
#define _Inout_
#define _Inout_opt_
#define _Inout_z_
#define _Inout_updates_(size)
#define _Inout_updates_opt_(size)
#define _Inout_updates_bytes_(size)
#define _Ret_maybenull_
#define _Ret_notnull_
#define _Ret_z_
#define _Check_return_
#define _Must_inspect_result_
#define _Success_(expr)
#define _Use_decl_annotations_
#define _Null_terminated_
#define _NullNull_terminated_
#define _Printf_format_string_
#define _Reserved_
#define _Pre_
#define _Post_
#define _Pre_notnull_
#define _Pre_maybenull_
#define _Post_invalid_
#define _Frees_ptr_
#define _Frees_ptr_opt_
#define _Field_size_(size)
#define _Field_size_opt_(size)
#define _Field_size_bytes_(size)
#define _Field_z_
#define _When_(expr, annotes)
#define _Analysis_assume_(expr)
#define _Always_(annotes)
#define _Notnull_
#define _Maybenull_
#define _Post_z_
#define _Post_writable_byte_size_(size)
#define _Writable_elements_(size)
#define _Readable_elements_(size)
#define _Deref_out_
#define _Deref_out_opt_
#define _In_count_(size)
#define _In_bytecount_(size)
#define _Out_cap_(size)
#define _Out_bytecap_(size)
#define _Out_z_cap_(size)
#define _Inout_cap_(size)
#define _In_z_count_(size)
