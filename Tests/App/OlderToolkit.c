/* Loaded before the toolkit (LD_PRELOAD), this answers the toolkit's version query as a
   toolkit older than any the program is built against would: 3.0. */
unsigned int gtk_get_minor_version(void)
{
    return 0;
}
