* header
	section code,code
start:	move.l	#$ff,d0	; load
1$	dbra	d0,1$
	dc.b	"text",0,%0101,@17
.local	lea	foo$(a0),a1
